// SPDX-License-Identifier: GPL-2.0-or-later
// Command lines of every shape: random values for every option of the
// plug-in in any spelling of its name, options given more than once, junk
// arguments, and now and then 1,000 "quillvane.dest:" occurrences.  At
// initialisation the boxes must be exactly those the options' rules give, in
// their order (destinations, keep count, program, show window); a value with
// a %NAME% reference may or may not be usable after its expansion.  After
// that, every box and status text of a few runs must be a known one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "plugin/QuillvaneImpl.h"
#include "tests/CommandLineCases.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/sweep/SweepCase.h"

namespace {

// The names end in their colon and have no dash; Names and ValueOf add the one character for the
// dash themselves.
const char DestinationOption[] = "quillvane.dest:";
const char KeepCountOption[] = "quillvane.cnt:";
const char PrefixOnOpenOption[] = "quillvane.prfxo:";
const char PrefixOnSaveOption[] = "quillvane.prfxs:";
const char ProgramOption[] = "quillvane.prog:";
const char ShowWindowOption[] = "quillvane.show:";

// The option as typed, in one of the spellings the host accepts alike.
std::string Typed(SweepRandom& random, const char* option) {
    // Gives "-QUILLVANE.DEST:", "-Quillvane.dest:" or, in the two remaining cases, the name as it
    // stands. The value is appended by the caller and keeps its case.
    std::string name = option;
    switch (random.Below(4)) {
        case 0: for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c))); break;
        case 1: name[0] = 'Q'; break;
        default: break;
    }
    return "-" + name;
}

std::string PathValue(SweepRandom& random, const SweepCase& sweepCase) {
    // Longer than 300 characters, so that the cuts below have exactly 259, 260 and 261 characters
    // whatever the length of the case's folder.
    const std::string padding = sweepCase.In(std::string(300, 'p'));
    // The doubled quote reaches the plug-in as a single one. In "a\x01z" the letter after the
    // escape must not be a hexadecimal digit, or it would become part of the escape.
    const std::vector<std::string> values = {
        sweepCase.In("One"), sweepCase.In("One\\"), "One", "One\\", "%KEEPASSDIR%\\K", "%DBDIR%\\D",
        "%QVSWEEP_A%", "%QVSWEEP_A", "", std::string(10000, 'p'), padding.substr(0, 259), padding.substr(0, 260),
        padding.substr(0, 261), "a<b", "a|b", "a\"\"b", "a?b", "a*b", "a\x01z", "\\\\nosuchserver\\share",
        FolderBoundText(random, RandomTextLength(random)), FolderBoundText(random, random.Between(1, 12)),
    };
    return random.Pick(values);
}

std::string CountValue(SweepRandom& random) {
    // Mixes leading zeros, signs, white space, trailing text and numbers beyond 32 bits, with 99
    // and 100 on the two sides of the upper limit. The 300 zeros before a 7 are still a clean 7
    // and should bring no box.
    const std::vector<std::string> values = {
        "5", "007", "0", "", "-5", "5x", "+5", "150", "-150", "--5", "99", "100", "99999999999", "-99999999999",
        " 5", "\t5", "0x10", "1e3", "-0", "00", "-", "+", std::string(10000, '9'), std::string(300, '0') + "7",
        random.Text(random.Between(0, 12), "0123456789+- x\t"),
    };
    return random.Pick(values);
}

std::string ShowValue(SweepRandom& random) {
    // " 1", "01", "1x" and "+1" all read as 1 and "yes" as 0, so they bring no box, while "2" and
    // "-1" do.
    const std::vector<std::string> values = {"1", "0", "2", "-1", "yes", "", " 1", "01", "1x", "-0", "+1",
                                             "99999999999", "-99999999999", random.Text(random.Between(0, 6), "01-+ 9a")};
    return random.Pick(values);
}

std::string PrefixValue(SweepRandom& random) {
    // InitialisationBoxes has no rule for the prefixes, so even the longest of these values must
    // pass the initialisation without a box.
    const std::vector<std::string> values = {"", "sub\\", "%QVSWEEP_A%\\", "%KEEPASSDIR%", std::string(10000, 'x'),
                                             FolderBoundText(random, RandomTextLength(random))};
    return random.Pick(values);
}

std::string JunkArgument(SweepRandom& random) {
    // Each of these fails the test in Names, through a missing or doubled dash, a missing colon or
    // a different name, so no box is expected for any of them.
    const std::vector<std::string> junk = {"-x", "Passwords.kdb", "-quillvane.unknown:1", "-quillvane.dest",
                                           "quillvane.dest:One", "-quillvane.", "-", "", "-quillvane.cnt",
                                           "--quillvane.cnt:5", "-quillvane.destination:One"};
    return random.Pick(junk);
}

// A thousand destinations: usable, unusable, both in turn, or of any shape.
std::vector<std::string> ThousandDestinations(SweepRandom& random, int kind, const SweepCase& sweepCase) {
    std::vector<std::string> arguments;
    for (int n = 0; n < 1000; ++n) {
        // The unusable values of kind 1 carry their number, so each box has its own text and a box
        // out of order is noticed. In kind 2 the even numbers are "One" and the odd ones unusable.
        std::string value = kind == 0 ? sweepCase.In("One")
                            : kind == 1 ? "a<b" + std::to_string(n)
                            : kind == 2 ? (n % 2 ? "a|b" : "One")
                                        : PathValue(random, sweepCase);
        arguments.push_back(Typed(random, DestinationOption) + value);
    }
    return arguments;
}

std::vector<std::string> ArgumentsFor(SweepRandom& random, int index, const SweepCase& sweepCase) {
    // Indexes 50, 150, 250 and 350 take the kinds 0 to 3 in turn, and 450 begins again with 0.
    if (index % 100 == 50) return ThousandDestinations(random, index / 100 % 4, sweepCase);
    std::vector<std::string> arguments;
    int count = random.Between(0, 10);
    // An option can be drawn more than once; every destination is then checked, but only the first
    // occurrence of the keep count, the program or the show window option.
    for (int n = 0; n < count; ++n) {
        switch (random.Below(7)) {
            case 0: arguments.push_back(Typed(random, DestinationOption) + PathValue(random, sweepCase)); break;
            case 1: arguments.push_back(Typed(random, KeepCountOption) + CountValue(random)); break;
            case 2: arguments.push_back(Typed(random, PrefixOnOpenOption) + PrefixValue(random)); break;
            case 3: arguments.push_back(Typed(random, PrefixOnSaveOption) + PrefixValue(random)); break;
            case 4: arguments.push_back(Typed(random, ProgramOption) + PathValue(random, sweepCase)); break;
            case 5: arguments.push_back(Typed(random, ShowWindowOption) + ShowValue(random)); break;
            default: arguments.push_back(JunkArgument(random));
        }
    }
    return arguments;
}

// The argument names the option as the test host matches it: a dash, then
// the name without regard to letter case.
bool Names(const std::string& argument, const char* option) {
    // The argument must be longer than the name to have room for the dash, so "-quillvane.dest:"
    // with an empty value still matches. The length test also guards the reading of the first
    // character.
    size_t length = strlen(option);
    return argument.size() > length && argument[0] == '-' && _strnicmp(argument.c_str() + 1, option, length) == 0;
}

// Meant for an argument that Names has accepted; the 1 skips the dash.
std::string ValueOf(const std::string& argument, const char* option) {
    return argument.substr(strlen(option) + 1);
}

// The pointer leads into the caller's vector and holds only while that is unchanged; it is null
// when the option was not given.
const std::string* FirstOf(const std::vector<std::string>& arguments, const char* option) {
    for (const std::string& argument : arguments)
        if (Names(argument, option)) return &argument;
    return nullptr;
}

// Leading white space, a sign, digits; 0 without digits; held at the limits
// of a 32-bit signed integer.
int IntegerValueOf(const std::string& text) {
    // strchr also finds the terminating zero of its list, so a zero character in the text is ruled
    // out first and not taken for white space.
    size_t at = 0;
    while (at < text.size() && text[at] != '\0' && strchr(" \t\n\v\f\r", text[at])) ++at;
    bool minus = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    // Held at 2^31 after every digit, so that 10,000 nines cannot overflow the long long.
    long long value = 0;
    for (; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min(value * 10 + (text[at] - '0'), 1LL << 31);
    value = minus ? -value : value;
    // The limit of 2^31 is one above INT_MAX and, negated, exactly INT_MIN, so "99999999999" gives
    // 2147483647 and "-99999999999" gives -2147483648.
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

struct ExpectedBox {
    SweepEvent event;
    bool optional;  // for a value whose %NAME% reference decides
};

ExpectedBox ErrorBox(const std::string& argument, const std::string& reason, bool optional = false) {
    return {ShownBox(ArgumentError(argument, reason), MB_OK | MB_ICONERROR), optional};
}

// Asks the test host's own path check, with the flag for command line values, instead of repeating
// its rules here.
bool IsUsable(const std::string& value) {
    int liveObjects = 0;
    HostPathUtilities utilities(liveObjects);
    return utilities.ValidatePath(value.c_str(), PathUsableOnCommandLine) != FALSE;
}

void ExpectPathBox(std::vector<ExpectedBox>& boxes, const std::string& argument, const char* option, const char* reason) {
    std::string value = ValueOf(argument, option);
    // The expansion is not worked out here, so the box is optional for any value with a percent
    // sign, even an unclosed one such as "%QVSWEEP_A".
    if (value.find('%') != std::string::npos) boxes.push_back(ErrorBox(argument, reason, true));
    else if (!IsUsable(value)) boxes.push_back(ErrorBox(argument, reason));
}

void ExpectKeepCountBoxes(std::vector<ExpectedBox>& boxes, const std::string& argument) {
    std::string value = ValueOf(argument, KeepCountOption);
    bool negative = !value.empty() && value[0] == '-';
    std::string rest = value.substr(negative ? 1 : 0);
    // For "00" or an empty value no other character is found, and the erase then removes
    // everything that is left.
    rest.erase(0, rest.find_first_not_of('0'));
    int count = IntegerValueOf(rest);
    // A count of 0 is raised to 1. The value "0" has an empty rest by now, which differs from "1",
    // so it brings a box that names 1.
    if (count == 0) count = 1;
    std::string used = std::to_string(count);
    // "007" leaves "7" and brings no box; "5x" differs from "5", and "-5" is reported for its sign
    // although the digits agree.
    if (used != rest || negative) boxes.push_back(ErrorBox(argument, PartlyIntegerReason(used)));
    // Comes in addition to the box above: "150" brings only this one, "-150" brings both, in this
    // order.
    if (count > 99) boxes.push_back(ErrorBox(argument, OutOfRangeReason));
}

void ExpectShowWindowBox(std::vector<ExpectedBox>& boxes, const std::string& argument) {
    int number = IntegerValueOf(ValueOf(argument, ShowWindowOption));
    // The reason names the value used instead: 1 for "2" and other positive numbers, 0 for "-1".
    if (number != 0 && number != 1) boxes.push_back(ErrorBox(argument, PartlyShowReason(number > 0 ? 1 : 0)));
}

// The boxes of the initialisation, in their order.
std::vector<ExpectedBox> InitialisationBoxes(const std::vector<std::string>& arguments) {
    // The order is that of the options' rules and not of the command line: a keep count typed
    // before a destination is still reported after it. Destinations keep their typed order among
    // themselves.
    std::vector<ExpectedBox> boxes;
    for (const std::string& argument : arguments)
        if (Names(argument, DestinationOption)) ExpectPathBox(boxes, argument, DestinationOption, DestinationReason);
    if (const std::string* count = FirstOf(arguments, KeepCountOption)) ExpectKeepCountBoxes(boxes, *count);
    if (const std::string* program = FirstOf(arguments, ProgramOption))
        ExpectPathBox(boxes, *program, ProgramOption, ProgramReason);
    if (const std::string* show = FirstOf(arguments, ShowWindowOption)) ExpectShowWindowBox(boxes, *show);
    return boxes;
}

void ExpectInitialisationBoxes(SweepCase& sweepCase, const std::vector<ExpectedBox>& expected) {
    const std::vector<SweepEvent>& shown = sweepCase.Events();
    // `at` moves on only when a box matches, so an optional box that was not shown is passed over
    // and the same shown box is compared with the next expected one.
    size_t at = 0;
    for (const ExpectedBox& box : expected) {
        if (at < shown.size() && shown[at] == box.event) {
            ++at;
        } else if (!box.optional) {
            sweepCase.Fail("at initialisation, missing " + Describe(box.event) +
                           (at < shown.size() ? "; shown instead " + Describe(shown[at]) : ""));
            // After one missing box the rest could no longer be lined up, so only the first
            // difference is reported.
            return;
        }
    }
    // Whatever is left over was shown without a rule that calls for it.
    if (at < shown.size()) sweepCase.Fail("at initialisation, unexpected " + Describe(shown[at]));
}

std::string Summary(const std::vector<std::string>& arguments) {
    std::string summary = std::to_string(arguments.size()) + " arguments:";
    // Held to 12 arguments of 60 characters each, as a case may have 1,000 arguments or values of
    // 10,000 characters. PrintToString makes control characters readable.
    for (size_t n = 0; n < arguments.size() && n < 12; ++n)
        summary += " " + ::testing::PrintToString(arguments[n].substr(0, 60));
    return summary;
}

}  // namespace

TEST(BadInputSweep, CommandLineOptionsReportWithTheirFixedTextsInTheirOrder) {
    const KnownTexts texts;
    RunSurface("command-line", [&](SweepCase& sweepCase, SweepRandom& random, int index) {
        MakeDirectories(sweepCase.In("One\\SavedDBs"));
        MakeDirectory(sweepCase.In("Data"));
        const std::string database = sweepCase.In("Data\\Passwords.kdb");
        WriteFile(database, "the database");
        sweepCase.host.SetDatabasePath(database);
        // Gives every case a stored destination, even one whose command line names none. It must
        // be written before the start, when the settings are read.
        sweepCase.WriteSettings({{"Quillvane.Destination.1", sweepCase.In("One")}});
        std::vector<std::string> arguments = ArgumentsFor(random, index, sweepCase);
        // Set before the start, so that a failure there can already be traced to its arguments.
        sweepCase.description = Summary(arguments);
        sweepCase.dialogAnswer = random.OneIn(2) ? DialogAnswer::PressDefaultButton : DialogAnswer::Close;

        if (!sweepCase.Start(arguments)) return;
        // The plug-in sees them as the host takes them: without quotes, "" standing for one ".
        arguments = EachWithoutQuotes(arguments);
        ExpectInitialisationBoxes(sweepCase, InitialisationBoxes(arguments));
        // The initialisation boxes have been judged one by one; without this they would be judged
        // again by the looser check at the end.
        sweepCase.ClearEvents();
        sweepCase.Send(MsgDatabaseOpened);
        sweepCase.Send(MsgDatabaseSaved, reinterpret_cast<LPARAM>(database.c_str()));
        sweepCase.ChooseMenuEntry(EntryBackupNow);
        // The switches are flipped only after the open and save messages, which therefore meet
        // them as the initialisation left them.
        sweepCase.ChooseMenuEntry(EntryBackupOnSave);
        sweepCase.ChooseMenuEntry(EntryBackupOnOpen);
        if (random.OneIn(8)) sweepCase.Send(MsgShowConfiguration);
        // Takes the arguments without their quotes, as the error texts repeat an argument in the
        // form the plug-in received.
        sweepCase.ExpectKnownEvents(KnownEvents(texts, arguments));
    });
}
