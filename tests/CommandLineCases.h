// SPDX-License-Identifier: GPL-2.0-or-later
// The values of the keep-count and show-window options, each with the value
// it must give and the boxes it must show, in order.  The end-to-end tests
// check the boxes through the real DLL, the unit tests the values.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// `value` is only what follows the colon of the option; an empty `boxTexts` means that no box may
// appear.
struct OptionCase {
    std::string value;
    int result;
    std::vector<std::string> boxTexts;
};

// GoogleTest calls this to show a case in its output; the quotes keep the empty value visible.
inline void PrintTo(const OptionCase& option, std::ostream* out) {
    *out << '"' << option.value << '"';
}

// Adds the final full stop itself, so a reason must come without one.
inline std::string ArgumentError(const std::string& argument, const std::string& reason) {
    return "Command line argument \"" + argument + "\" " + reason + ".";
}

inline std::vector<OptionCase> KeepCountCases() {
    const std::string option = "-quillvane.cnt:";
    auto partly = [&](const std::string& value, const std::string& used) {
        return ArgumentError(option + value, "partially ignored because option not entirely of integer type or "
                                             "negative.\n\"" + used + "\" will be used instead");
    };
    auto outOfRange = [&](const std::string& value) {
        return ArgumentError(option + value, "ignored because it was out of range (>99).\n\"99\" will be used instead");
    };
    // The boxes quote the value as typed, while `used` is the number read from it. "-150" loses
    // its sign, so the first box says "150"; that is above 99, so a second box follows and the
    // result is 99. "99999999999" stops at the largest 32-bit int before the same limit applies.
    return {
        {"5", 5, {}},
        {"007", 7, {}},
        {"99", 99, {}},
        {"0", 1, {partly("0", "1")}},
        {"", 1, {partly("", "1")}},
        {"-5", 5, {partly("-5", "5")}},
        {"5x", 5, {partly("5x", "5")}},
        {"+5", 5, {partly("+5", "5")}},
        {"100", 99, {outOfRange("100")}},
        {"150", 99, {outOfRange("150")}},
        {"-150", 99, {partly("-150", "150"), outOfRange("-150")}},
        {"--5", -5, {partly("--5", "-5")}},
        {"99999999999", 99, {partly("99999999999", "2147483647"), outOfRange("99999999999")}},
    };
}

inline std::vector<OptionCase> ShowWindowCases() {
    const std::string option = "-quillvane.show:";
    auto partly = [&](const std::string& value, const std::string& used) {
        return ArgumentError(option + value,
                             "partially ignored because option not \"1\" or \"0\"\n\"" + used + "\" will be used instead");
    };
    // Numbers other than 1 and 0 go to the nearer of the two with a box: "2" gives 1, "-1" gives
    // 0. "yes" gives 0 without a box.
    return {
        {"1", 1, {}},
        {"0", 0, {}},
        {"2", 1, {partly("2", "1")}},
        {"-1", 0, {partly("-1", "0")}},
        {"yes", 0, {}},
    };
}
