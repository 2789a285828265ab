// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/sweep/KnownTexts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "tests/CommandLineCases.h"
#include "tests/e2e/BuiltInTexts.h"

// The reasons carry no closing full stop, because ArgumentError puts one after them and
// IsArgumentError strips it before comparing.
const char DestinationReason[] = "ignored because destination is invalid";
const char ProgramReason[] = "ignored because the program path is invalid";
const char OutOfRangeReason[] = "ignored because it was out of range (>99).\n\"99\" will be used instead";

namespace {

// Both limits count bytes, so a double-byte character uses up two.
constexpr size_t TextLimit = 200;
constexpr size_t FilledLimit = 499;
const char Caption[] = "Quillvane Plugin";

// A lead byte at the very end counts as one, so stepping by this length never passes the end of
// the text.
size_t CharacterLength(const std::string& text, size_t at) {
    return IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// The longest run of whole characters from the start that fits the limit.
std::string CutToWholeCharacters(const std::string& text, size_t limit) {
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + CharacterLength(text, end);
        // With 199 single bytes and then a double-byte character, next becomes 201 for a limit of
        // 200, so the cut falls at 199 and no half character remains.
        if (next > limit) break;
        end = next;
    }
    return text.substr(0, end);
}

// Far more than the 200 characters kept, so the cut is made here; a value
// that does not fit comes as whole characters up to near the buffer's end.
std::string ReadLanguageValue(const std::string& file, const char* key) {
    char buffer[1024] = "";
    // A missing key gives the empty default, so the caller can't tell it from an empty value and
    // treats both alike.
    GetPrivateProfileStringA("Quillvane", key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

char TemplateConversion(UINT number) {
    switch (number) {
        case 40017:
        case 40036:
        case 40042:
        case 40049:
        case 40051: return 's';
        case 40018:
        case 40041:
        case 40043: return 'd';
        default: return '\0';
    }
}

// Destination numbers: the skipped one's and the earlier one's.
int PlaceholderCount(UINT number) { return number == 40041 ? 2 : 1; }

// The template's plain placeholders, all of the right kind, and otherwise only "%%".
bool IsUsableTemplate(const std::string& text, char conversion, int count) {
    int placeholders = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == conversion) {
            ++placeholders;
        } else if (next != '%') {
            return false;
        }
        ++i;
    }
    return placeholders == count;
}

// Backslash and 'n' become CR LF; the second byte of a double-byte character
// is no backslash.
std::string WithLineBreaks(std::string text) {
    // Going by whole characters leaves the bytes 83 5C followed by 'n' alone. Two bytes replace
    // two, so the text keeps its length.
    for (size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            text[i] = '\r';
            text[i + 1] = '\n';
            ++i;
        }
    }
    return text;
}

std::string ExpectedText(const BuiltInText& entry, const std::string& languageFile) {
    if (languageFile.empty() || entry.key[0] == '\0') return entry.text;
    std::string value = CutToWholeCharacters(ReadLanguageValue(languageFile, entry.key), TextLimit);
    if (value.empty()) return entry.text;
    char conversion = TemplateConversion(entry.number);
    if (conversion && !IsUsableTemplate(value, conversion, PlaceholderCount(entry.number))) return entry.text;
    return WithLineBreaks(value);
}

// The template's texts around its placeholders, "%%" made one '%'.
std::vector<std::string> AroundPlaceholders(const std::string& text) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] != '%') parts.emplace_back();
            else parts.back() += '%';
            ++i;
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// The text before and after a template's one placeholder.
std::pair<std::string, std::string> AroundPlaceholder(const std::string& text) {
    std::vector<std::string> parts = AroundPlaceholders(text);
    parts.resize(2);
    return {parts[0], parts[1]};
}

bool IsDecimal(const std::string& text) {
    // One leading minus is allowed, but "-" alone and the empty text are no numbers.
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start == text.size()) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test must come first, since the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<before>N<after>" with N a decimal number.
bool IsFilledWithNumber(const std::string& text, const std::string& before, const std::string& after) {
    // The length test rejects overlapping ends: "a1b" starts with "a1" and ends with "1b" but has
    // no room for a number, and the subtraction below would wrap.
    if (!StartsWith(text, before) || !EndsWith(text, after) || text.size() < before.size() + after.size()) return false;
    return IsDecimal(text.substr(before.size(), text.size() - before.size() - after.size()));
}

// "<part 0>N<part 1>N...<last part>", each N a decimal number whose digits
// end where the next part begins.
bool IsFilledWithNumbers(const std::string& text, const std::vector<std::string>& parts) {
    if (parts.size() == 2) return IsFilledWithNumber(text, parts[0], parts[1]);
    if (!StartsWith(text, parts[0])) return false;
    for (size_t end = parts[0].size() + 1; end <= text.size(); ++end) {
        if (!IsDecimal(text.substr(parts[0].size(), end - parts[0].size()))) continue;
        std::vector<std::string> rest(parts.begin() + 1, parts.end());
        if (IsFilledWithNumbers(text.substr(end), rest)) return true;
    }
    return false;
}

struct BoxKind {
    UINT number;
    UINT type;
};

const BoxKind boxKinds[] = {
    {40011, MB_OK | MB_ICONWARNING},     {40012, MB_OK | MB_ICONWARNING},   {40013, MB_OK | MB_ICONWARNING},
    {40014, MB_OK | MB_ICONWARNING},     {40015, MB_OK | MB_ICONINFORMATION}, {40020, MB_OK | MB_ICONERROR},
    {40021, MB_OK | MB_ICONERROR},       {40022, MB_OK | MB_ICONERROR},     {40023, MB_OK | MB_ICONINFORMATION},
    {40024, MB_OK},                      {40025, MB_OK},                    {40035, MB_YESNO | MB_ICONQUESTION},
};
const BoxKind templateBoxKinds[] = {{40017, MB_OK | MB_ICONERROR}, {40036, MB_YESNO | MB_ICONQUESTION},
                                    {40042, MB_OK | MB_ICONERROR}, {40051, MB_OK | MB_ICONERROR}};
const UINT statusNumbers[] = {40013, 40014, 40016, 40019, 40027, 40028, 40037};
// The status texts that may have the system's reason after them.
const UINT statusWithReasonNumbers[] = {40037};
// The keys a store-failure box may name: the menu's switches and what the options dialog's OK writes.
const char* const storedKeys[] = {"Quillvane.BackupOnSave", "Quillvane.BackupOnOpen", "Quillvane.KeepXBackups",
                                  "Quillvane.PrefixOnOpen", "Quillvane.PrefixOnSave", "Quillvane.StartExtPrg",
                                  "Quillvane.ExtPrgPath",   "Quillvane.ShowWindow"};
const char DestinationKeyStart[] = "Quillvane.Destination.";

bool IsDestinationKey(const std::string& key) {
    if (!StartsWith(key, DestinationKeyStart)) return false;
    // sizeof counts the terminating null, hence the minus one. The rest must be 1 to 999 without
    // leading zeros, so "07" and "1000" are refused.
    std::string number = key.substr(sizeof DestinationKeyStart - 1);
    return !number.empty() && number.size() <= 3 && number[0] != '0' &&
           number.find_first_not_of("0123456789") == std::string::npos;
}

bool IsArgumentErrorReason(const std::string& reason) {
    if (reason == DestinationReason || reason == ProgramReason || reason == OutOfRangeReason) return true;
    // Passing "%d" as the used value turns the reason into a template, so the same wording serves
    // for building and recognising it.
    auto [integerBefore, integerAfter] = AroundPlaceholder(PartlyIntegerReason("%d"));
    if (IsFilledWithNumber(reason, integerBefore, integerAfter)) return true;
    return reason == PartlyShowReason(0) || reason == PartlyShowReason(1);
}

}  // namespace

std::string PartlyIntegerReason(const std::string& used) {
    return "partially ignored because option not entirely of integer type or negative.\n\"" + used +
           "\" will be used instead";
}

std::string PartlyShowReason(int used) {
    return "partially ignored because option not \"1\" or \"0\"\n\"" + std::to_string(used) + "\" will be used instead";
}

SweepEvent ShownStatus(const std::string& text) {
    return {SweepEvent::Kind::Status, text, "", 0, 0, true};
}

SweepEvent ShownBox(const std::string& text, UINT type) {
    return {SweepEvent::Kind::Box, text, Caption, type, 0, true};
}

// PrintToString quotes and escapes the text, keeping line breaks visible in a failure message; an
// OK box with the error icon reads "box 0x10".
std::string Describe(const SweepEvent& event) {
    if (event.kind == SweepEvent::Kind::Status) return "status " + ::testing::PrintToString(event.text);
    char type[16];
    snprintf(type, sizeof type, "%#x", event.type);
    return std::string("box ") + type + " " + ::testing::PrintToString(event.text);
}

KnownTexts::KnownTexts() : KnownTexts("") {}

KnownTexts::KnownTexts(const std::string& languageFile) {
    // The table has 40 slots, so entry numbers must lie in 40000 to 40039; 40018 goes to slot 18.
    for (const BuiltInText& entry : builtInTexts) texts_[entry.number - 40000] = ExpectedText(entry, languageFile);
}

std::string KnownTexts::Filled(UINT number, const std::string& value) const {
    auto [before, after] = AroundPlaceholder(Text(number));
    return (before + value + after).substr(0, FilledLimit);
}

bool KnownTexts::FilledGives(UINT number, const std::string& text) const {
    if (TemplateConversion(number) == 'd') return IsFilledWithNumbers(text, AroundPlaceholders(Text(number)));
    auto [before, after] = AroundPlaceholder(Text(number));
    // Cut at its limit, the text is the start of a longer one.
    if (text.size() == FilledLimit) return StartsWith(text, before) || StartsWith(before, text);
    return text.size() >= before.size() + after.size() && StartsWith(text, before) && EndsWith(text, after);
}

KnownEvents::KnownEvents(const KnownTexts& texts, std::vector<std::string> arguments)
    : texts_(texts), arguments_(std::move(arguments)) {}

// Gives the first problem found. Caption and owner are tested for boxes only, as a status has
// neither.
std::string KnownEvents::Problem(const SweepEvent& event) const {
    if (event.kind == SweepEvent::Kind::Status)
        return IsKnownStatus(event.text) ? "" : "unknown status text " + Describe(event);
    if (event.caption != Caption) return "box with the caption " + ::testing::PrintToString(event.caption);
    if (!event.ownerKnown) return "box owned by neither the main window nor a dialog: " + Describe(event);
    return IsKnownBox(event) ? "" : "unknown box " + Describe(event);
}

// A failure box may end with its reason: an empty line, then one line of the
// system's description, and perhaps one line naming a file.
std::vector<std::string> WithoutReason(const std::string& text) {
    std::vector<std::string> heads;
    for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 1)) {
        std::string reason = text.substr(at + 2);
        size_t lineEnd = reason.find('\n');
        bool oneOrTwoLines = lineEnd == std::string::npos || reason.find('\n', lineEnd + 1) == std::string::npos;
        if (!reason.empty() && lineEnd != 0 && oneOrTwoLines) heads.push_back(text.substr(0, at));
    }
    return heads;
}

bool KnownEvents::IsKnownBox(const SweepEvent& box) const {
    if (IsKnownBoxText(box.type, box.text)) return true;
    if (box.type != (MB_OK | MB_ICONERROR)) return false;
    for (const std::string& head : WithoutReason(box.text))
        if (IsKnownBoxText(box.type, head)) return true;
    return false;
}

bool KnownEvents::IsKnownBoxText(UINT type, const std::string& text) const {
    SweepEvent box{SweepEvent::Kind::Box, text, Caption, type};
    for (const BoxKind& kind : boxKinds)
        if (box.type == kind.type && box.text == texts_.Text(kind.number)) return true;
    for (const BoxKind& kind : templateBoxKinds)
        if (box.type == kind.type && texts_.FilledGives(kind.number, box.text)) return true;
    if (box.type != (MB_OK | MB_ICONERROR)) return false;
    const std::string storeFailure = texts_.Text(40026);
    for (const char* key : storedKeys)
        if (box.text == storeFailure + key) return true;
    if (StartsWith(box.text, storeFailure) && IsDestinationKey(box.text.substr(storeFailure.size()))) return true;
    return IsArgumentError(box.text);
}

bool KnownEvents::IsKnownStatus(const std::string& text) const {
    for (UINT number : statusNumbers)
        if (text == texts_.Text(number)) return true;
    for (UINT number : statusWithReasonNumbers) {
        std::string start = texts_.Text(number) + " ";
        if (StartsWith(text, start) && text.size() > start.size()) return true;
    }
    return texts_.FilledGives(40018, text) || texts_.FilledGives(40041, text);
}

bool KnownEvents::IsArgumentError(const std::string& text) const {
    for (const std::string& argument : arguments_) {
        // An empty reason yields the fixed beginning for this argument, so a box passes only if it
        // names an argument the case gave.
        std::string start = ArgumentError(argument, "");
        start.pop_back();  // the closing full stop follows the reason
        // What lies between that beginning and the final full stop must be one of the fixed
        // reasons; otherwise the next argument is tried.
        if (StartsWith(text, start) && EndsWith(text, "."))
            if (IsArgumentErrorReason(text.substr(start.size(), text.size() - start.size() - 1))) return true;
    }
    return false;
}
