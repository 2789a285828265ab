// SPDX-License-Identifier: GPL-2.0-or-later
// QuillvaneHost.exe, the scripted host of the main job, run as its own process.
#include <algorithm>
#include <string>
#include <vector>

#include "Version.h"
#include "testhost/HostProcess.h"
#include "tests/e2e/PluginTest.h"

namespace {

// An exit code of ~0u with the text "not started" stands for a process that never ran, so a test
// that expects 0 or 2 fails and prints why.
struct HostRun {
    DWORD exitCode;
    std::string output;
};

// Runs the host with these arguments and collects what it prints on both streams.
HostRun RunHost(const std::vector<std::string>& arguments) {
    HostProcess host(arguments);
    if (!host.Started()) return {~0u, "not started"};
    // The wait has no time limit, and only after it are the exit code and the output read, so both
    // belong to a finished process.
    host.WaitForExit(INFINITE);
    return {host.ExitCode(), host.Output()};
}

// Empty lines are kept, but text after the last line feed is dropped: "a\r\n\r\nb" gives "a" and
// "", not "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        // Takes off the carriage return of a CR LF ending, so that a line compares equal to the
        // plain texts the tests expect.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class ScriptedHost : public PluginTest {
protected:
    // Exactly two arguments, the option and its value; the script file test picks them out by
    // index 0 and 1.
    std::vector<std::string> HostOptions() const { return {"--settings", InTestDir("host.ini")}; }
};

// The lines one run of open, about and close prints, in order.
std::vector<std::string> ExpectedRun(const std::string& database) {
    // The backup entry is listed with flags 2 at the start, 0 once the database is open and 2
    // again after the close, so the list also checks that the entry follows the open database.
    return {
        "host: menu of 9 entries",
        "  0  flags 4  state 0  icon 0   Quillvane plugin",
        "  1  flags 2  state 0  icon 36  &Backup DB NOW!",
        "> initialise",
        "> open " + database,
        "  menu now: 1  flags 0  state 0  icon 36  &Backup DB NOW!",
        "> about",
        "  box \"Quillvane Plugin\", information, OK -> OK",
        std::string("      Quillvane plugin v") + QV_VERSION_TEXT + " by the Quillvane developers.",
        "      This plugin will automatically back up the DB to specified directories.",
        "> close",
        "  menu now: 1  flags 2  state 0  icon 36  &Backup DB NOW!",
        "> shutdown",
        "host: every host object was released",
    };
}

// True when `expected` appears in `lines` in this order, other lines between.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    // `next` is the index of the first expected line not yet met. One printed line satisfies at
    // most one expected line, so a text expected twice must also be printed twice.
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next]) ++next;
    return next == expected.size();
}

}  // namespace

TEST_F(ScriptedHost, EventsOnTheCommandLinePrintWhatThePluginDoes) {
    std::string database = InTestDir("Vault.kdb");
    std::vector<std::string> arguments = HostOptions();
    arguments.insert(arguments.end(), {"open", database, "about", "close"});
    HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(InOrder(Lines(run.output), ExpectedRun(database))) << run.output;
}

TEST_F(ScriptedHost, ScriptFileRunsLikeTheSameEventsOnTheCommandLine) {
    std::string database = InTestDir("My Vault.kdb");
    std::string script = InTestDir("events.txt");
    // The script carries a comment, an empty line and an indented event, none of which may show in
    // the output, and a path with a space that stands unquoted because the event takes the rest of
    // its line.
    WriteFile(script, "# one session\r\nopen " + database + "\r\n\r\n  about\r\nclose\r\n");
    std::vector<std::string> arguments = HostOptions();
    HostRun fromFile = RunHost({arguments[0], arguments[1], "--script", script});
    arguments.insert(arguments.end(), {"open", database, "about", "close"});
    HostRun fromCommandLine = RunHost(arguments);
    EXPECT_EQ(fromFile.exitCode, 0u) << fromFile.output;
    // Compares the complete output, not just the expected lines. Both runs share one settings
    // file, so the first must leave nothing there that alters what the second prints.
    EXPECT_EQ(fromFile.output, fromCommandLine.output);
    EXPECT_TRUE(InOrder(Lines(fromFile.output), ExpectedRun(database))) << fromFile.output;
}

TEST_F(ScriptedHost, AppendChangesTheOpenDatabaseSoTheNextSaveCopiesTheChange) {
    std::string database = InTestDir("Vault.kdb");
    std::string backups = InTestDir("Backups");
    std::string script = InTestDir("events.txt");
    WriteFile(database, "start\r\n");
    // The database grows to "start, save 1" before the save and gets "save 2" only after it. The
    // appends before the open and after the close must change no file.
    WriteFile(script, "append before open\r\nopen " + database + "\r\nappend save 1\r\nsave\r\nappend save 2\r\n"
                      "close\r\nappend after close\r\n");
    std::vector<std::string> arguments = HostOptions();
    arguments.insert(arguments.end(), {"--answer", "yes", "-quillvane.dest:" + backups, "--script", script});
    HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(ReadFile(database), "start\r\nsave 1\r\nsave 2\r\n");
    // The copy made by the save is number 0 in SavedDBs below the destination. It lacks "save 2",
    // which shows that the close made no newer copy in its place.
    EXPECT_EQ(ReadFile(backups + "\\SavedDBs\\Backup_of_Vault.kdb-0"), "start\r\nsave 1\r\n");
    // The message about no open database is expected twice, so the second must come after the
    // append that follows the close.
    EXPECT_TRUE(InOrder(Lines(run.output), {"> append before open", "  no database is open: nothing to append to",
                                            "> append save 1", "> save", "> append after close",
                                            "  no database is open: nothing to append to"}))
        << run.output;
}

// The database given with -lock gets no opened message until the unlock; the
// prefix is asked for the one argument the host does not know, after the initialisation.
TEST_F(ScriptedHost, ADatabaseGivenWithLockIsOpenedForThePluginOnlyByTheUnlock) {
    std::string database = InTestDir("Vault.kdb");
    WriteFile(database, "vault");
    std::vector<std::string> arguments = HostOptions();
    // The first lock closes what the unlock opened, so the second finds no database and must say
    // so.
    arguments.insert(arguments.end(), {"--database", database, "-lock", "-quillvane.cnt:2", "unlock", "lock", "lock"});
    HostRun run = RunHost(arguments);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    std::vector<std::string> lines = Lines(run.output);
    EXPECT_TRUE(InOrder(lines, {"> initialise", "  host: CommandLineArgPrefix = \"quillvane.\", for -quillvane.cnt:2",
                                "> open locked " + database, "> unlock",
                                "  menu now: 1  flags 0  state 0  icon 36  &Backup DB NOW!", "> lock",
                                "  menu now: 1  flags 2  state 0  icon 36  &Backup DB NOW!", "> lock",
                                "  no database is open: nothing to lock", "> shutdown"}))
        << run.output;
    auto opened = std::find(lines.begin(), lines.end(), "> open locked " + database);
    ASSERT_NE(opened, lines.end());
    // InOrder would accept other lines in between, so the direct neighbour is compared: a menu
    // line here would mean that the plug-in had reacted before the unlock.
    EXPECT_EQ(*(opened + 1), "> unlock") << "the plug-in heard of the locked database";
    // InOrder does not notice repeats, so the count makes sure that the prefix is asked for once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  host: CommandLineArgPrefix = \"quillvane.\", for -quillvane.cnt:2"), 1);
}

TEST_F(ScriptedHost, MalformedEventStopsTheHostBeforeItLoadsThePlugin) {
    std::string script = InTestDir("bad.txt");
    // The first event is valid and the second is not. As the plug-in must not be loaded, the host
    // has to check the script to its end before it runs the first event.
    WriteFile(script, "about\r\nfly away\r\n");
    // Entry 9 is one past the end of a menu of 9 entries, numbered from 0. Other cases leave out a
    // needed value, give one that is not accepted, or use an option without its partner, such as
    // -lock without --database.
    const std::vector<std::vector<std::string>> badArguments = {
        {"menu", "9"}, {"menu"}, {"answer", "maybe"}, {"append"}, {"save", "--bogus"}, {"--script", script}, {"--answer", "x"},
        {"--interactive", "about"}, {"-lock"}};
    for (const std::vector<std::string>& bad : badArguments) {
        HostRun run = RunHost(bad);
        EXPECT_EQ(run.exitCode, 2u) << bad[0];
        EXPECT_EQ(run.output.find("host: loaded"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << run.output;
    }
    // Script lines are counted from 1, empty and comment lines aside from this example, and the
    // message names only the first word of "fly away".
    EXPECT_NE(RunHost({"--script", script}).output.find("bad.txt:2: unknown event \"fly\""), std::string::npos);
}
