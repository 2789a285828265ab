// SPDX-License-Identifier: GPL-2.0-or-later
// Backup runs of the real DLL on real files: names, questions, status texts,
// boxes and reports in the order the user meets them.
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Drives complete backup runs and checks two results: the ordered list of events, and the files on
// disk. Settings and environment are prepared before Start, since the plug-in is started on them;
// a few tests then change the environment to show what is read again during the run. Save and Open
// stand for the host's automatic triggers, BackUpNow for the user's request, which adds a closing
// box. The small helpers build expected events so that a test reads as the sequence the user sees.
const std::string DatabaseBytes = "the database's bytes";

class BackupRunTest : public BackupFixture {
protected:
    std::string Started() const { return StatusEvent(BuiltIn(40016)); }
    std::string Succeeded() const { return StatusEvent(BuiltIn(40014)); }
    std::string FinishedWithErrors() const { return StatusEvent(BuiltIn(40013)); }
    std::string Failed() const { return StatusEvent(BuiltIn(40013)); }
    // Counts from 0, whereas StoreDestination counts from 1: destination 1 is reported by
    // BackedUp(0).
    std::string BackedUp(int destination) const { return StatusEvent(BackedUpText(destination)); }
    std::string Question(const std::string& directory, int answer) const {
        return BoxEvent(MB_ICONQUESTION, MB_YESNO, answer, CreateQuestionText(directory));
    }
    // Generation 0 under the prefix that applies on save when none is configured, which itself
    // contains the folder SavedDBs.
    std::string SavedCopy(const std::string& destination) const {
        return destination + "\\SavedDBs\\Backup_of_Passwords.kdb-0";
    }
};

struct NameCase {
    const char* what;
    std::string destination;  // "{T}" stands for the test folder
    std::vector<std::string> arguments;
    bool onOpen;
    std::string newCopy;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

std::string InFolder(std::string text, const std::string& folder) {
    // Replaces the three characters of the mark until none is left. The folder must not contain
    // the mark itself, or the loop would never end.
    for (size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, folder);
    return text;
}

class BackupFileNames : public BackupRunTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(BackupFileNames, CopyIsNamedFromDestinationPrefixAndFileAndItsMissingDirectoryIsOffered) {
    const NameCase& c = GetParam();
    StoreDestination(1, InFolder(c.destination, TestDir()));
    // Stored for the save cases too, where it has no bearing on the expected events.
    Store("Quillvane.BackupOnOpen", "True");
    ASSERT_NO_FATAL_FAILURE(Start(c.arguments));
    c.onOpen ? Open() : Save();
    std::string newCopy = InFolder(c.newCopy, TestDir());
    // The prefix may hold folders of its own, so the directory is cut from the finished path at
    // the last backslash. For "A\\B\\c_" it ends in Backups\\A\\B, and a single question covers
    // all the missing levels.
    std::string directory = newCopy.substr(0, newCopy.rfind('\\'));
    EXPECT_EQ(Events(), (std::vector<std::string>{Started(), Question(directory, IDYES), BackedUp(0), Succeeded()}));
    EXPECT_EQ(ReadFolder(directory), (FolderContent{{newCopy.substr(directory.size() + 1), DatabaseBytes}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupFileNames,
    ::testing::Values(
        NameCase{"destination", "{T}\\Backups", {}, false, "{T}\\Backups\\SavedDBs\\Backup_of_Passwords.kdb-0"},
        NameCase{"trailing backslash", "{T}\\Backups\\", {}, false, "{T}\\Backups\\SavedDBs\\Backup_of_Passwords.kdb-0"},
        NameCase{"DBDIR on open", "%DBDIR%\\Old", {}, true, "{T}\\Data\\Old\\OpenedDBs\\Copy_of_Passwords.kdb-0"},
        NameCase{"empty prefix", "{T}\\Backups", {"-quillvane.prfxs:"}, false, "{T}\\Backups\\Passwords.kdb-0"},
        NameCase{"prefix with two folders", "{T}\\Backups", {"-quillvane.prfxs:A\\B\\c_"}, false,
                 "{T}\\Backups\\A\\B\\c_Passwords.kdb-0"}));

TEST_F(BackupRunTest, DbdirIsSetToTheDatabaseFolderBeforeTheFirstDestinationIsRead) {
    // A wrong value on purpose: a run that expanded the destination before setting DBDIR would
    // look below Elsewhere and leave Data\\Near empty.
    SetEnvironmentVariableA("DBDIR", InTestDir("Elsewhere").c_str());
    StoreDestination(1, "%DBDIR%\\Near");
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    MakeDirectory(InTestDir("Data\\Near"));
    Save();
    EXPECT_EQ(ReadFolder(InTestDir("Data\\Near")), (FolderContent{{"Passwords.kdb-0", DatabaseBytes}}));
    char dbdir[MAX_PATH] = "";
    GetEnvironmentVariableA("DBDIR", dbdir, MAX_PATH);
    EXPECT_EQ(dbdir, InTestDir("Data"));
}

TEST_F(BackupRunTest, ThreeDestinationsWithTheSecondFailingReportEachInTurn) {
    StoreDestination(1, InTestDir("One"));
    StoreDestination(2, InTestDir("Two"));
    StoreDestination(3, InTestDir("Three"));
    MakeDirectories(InTestDir("One\\SavedDBs"));
    MakeDirectories(InTestDir("Three\\SavedDBs"));
    // The second destination's folder for the copies is a regular file.
    MakeDirectory(InTestDir("Two"));
    WriteFile(InTestDir("Two\\SavedDBs"), "a file, not a folder");
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(), (std::vector<std::string>{Started(), BackedUp(0), Question(InTestDir("Two\\SavedDBs"), IDYES),
                                                  StatusEvent(StatusWithReason(BuiltIn(40037), ERROR_ALREADY_EXISTS)),
                                                  ErrorBoxEvent(CopyFailedText(SavedCopy(InTestDir("Two")), ERROR_PATH_NOT_FOUND,
                                                                               InTestDir("Two\\SavedDBs\\~qvlock.tmp"))),
                                                  BackedUp(2), Failed(), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFile(SavedCopy(InTestDir("One"))), DatabaseBytes);
    EXPECT_EQ(ReadFile(SavedCopy(InTestDir("Three"))), DatabaseBytes);
    EXPECT_EQ(ReadFolder(InTestDir("Two")), (FolderContent{{"SavedDBs", "a file, not a folder"}}));
}

TEST_F(BackupRunTest, AnsweringNoFailsThatDestinationAndTheRunGoesOn) {
    StoreDestination(1, InTestDir("Declined"));
    StoreDestination(2, InTestDir("Second"));
    MakeDirectories(InTestDir("Second\\SavedDBs"));
    ASSERT_NO_FATAL_FAILURE(Start());
    boxes->QueueAnswer(IDNO);
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{Started(), Question(InTestDir("Declined\\SavedDBs"), IDNO),
                                                  ErrorBoxEvent(CopyFailedText(SavedCopy(InTestDir("Declined")), ERROR_PATH_NOT_FOUND,
                                                                               InTestDir("Declined\\SavedDBs\\~qvlock.tmp"))),
                                                  BackedUp(1), Failed()}));
    EXPECT_FALSE(FileExists(InTestDir("Declined")));
    EXPECT_EQ(ReadFile(SavedCopy(InTestDir("Second"))), DatabaseBytes);
}

struct ReportCase {
    const char* what;
    bool onDemand;
    bool databasePresent;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupReport : public BackupRunTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(BackupReport, EndsWithTheStatusTextAndOnDemandAlsoWithABox) {
    StoreDestination(1, TestDir());
    MakeDirectory(InTestDir("SavedDBs"));
    if (!GetParam().databasePresent) DeleteFileA(databasePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    GetParam().onDemand ? BackUpNow() : Save();
    std::vector<std::string> expected{Started()};
    if (GetParam().databasePresent) {
        expected.push_back(BackedUp(0));
        expected.push_back(Succeeded());
    } else {
        expected.push_back(ErrorBoxEvent(CopyFailedText(SavedCopy(TestDir()), ERROR_FILE_NOT_FOUND, databasePath)));
        expected.push_back(Failed());
    }
    if (GetParam().onDemand) expected.push_back(WarningBoxEvent(BuiltIn(GetParam().databasePresent ? 40014 : 40013)));
    EXPECT_EQ(Events(), expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, BackupReport,
                         ::testing::Values(ReportCase{"after save, success", false, true},
                                           ReportCase{"after save, errors", false, false},
                                           ReportCase{"on demand, success", true, true},
                                           ReportCase{"on demand, errors", true, false}));

TEST_F(BackupRunTest, EmptyListWarnsStoresTheEmptyKeyAndReportsErrors) {
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(), (std::vector<std::string>{Started(), WarningBoxEvent(BuiltIn(40011)), FinishedWithErrors(),
                                                  WarningBoxEvent(BuiltIn(40013))}));
    // Tells a key written by the run from one that was never stored; the text alone is not enough
    // for that.
    EXPECT_EQ(host.Config().StateOf("Quillvane.Destination.1"), ConfigFile::State::Text);
    EXPECT_EQ(host.Config().Text("Quillvane.Destination.1"), "");
}

TEST_F(BackupRunTest, StoredFirstDestinationThatExpandsToNothingIsKept) {
    SetEnvironmentVariableA("QV_NOTHING", "");
    StoreDestination(1, "%QV_NOTHING%");
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{Started(), WarningBoxEvent(BuiltIn(40011)), FinishedWithErrors()}));
    // The warning is the same as for an empty list, but the user's unexpanded text must not be
    // overwritten by the empty entry that such a list gets.
    EXPECT_EQ(host.Config().Text("Quillvane.Destination.1"), "%QV_NOTHING%");
    // A null value removes the variable from the process, which later tests share.
    SetEnvironmentVariableA("QV_NOTHING", nullptr);
}

TEST_F(BackupRunTest, CommandLineDestinationsNoneUsableWarnWithTheCommandLineText) {
    SetEnvironmentVariableA("QV_LOCKED_DESTINATION", TestDir().c_str());
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.dest:%QV_LOCKED_DESTINATION%"}));
    // The argument is usable at Start and becomes invalid afterwards, because a file name may not
    // contain "|". The error therefore has to come from expanding it again during the run.
    SetEnvironmentVariableA("QV_LOCKED_DESTINATION", "no|longer usable");
    Save();
    // The error quotes the argument as typed, with the variable unexpanded, and the warning is
    // 40012 instead of the 40011 of an empty stored list.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{
                  Started(),
                  ErrorBoxEvent("Command line argument \"-quillvane.dest:%QV_LOCKED_DESTINATION%\" ignored because "
                                "destination is invalid."),
                  WarningBoxEvent(BuiltIn(40012)), FinishedWithErrors()}));
    // Destinations given on the command line leave the stored list alone, so no empty first entry
    // is written here.
    EXPECT_EQ(host.Config().StateOf("Quillvane.Destination.1"), ConfigFile::State::NeverStored);
    SetEnvironmentVariableA("QV_LOCKED_DESTINATION", nullptr);
}

TEST_F(BackupRunTest, GenerationsRotateFromRunToRunUpToTheKeepCount) {
    Store("Quillvane.KeepXBackups", "3");
    StoreDestination(1, TestDir());
    MakeDirectory(InTestDir("SavedDBs"));
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int version = 1; version <= 4; ++version) {
        WriteFile(databasePath, "version " + std::to_string(version));
        Save();
    }
    // Four saves with three kept: version 1 has moved through all the places and dropped out.
    EXPECT_EQ(ReadFolder(InTestDir("SavedDBs")), (FolderContent{{"Backup_of_Passwords.kdb-0", "version 4"},
                                                                {"Backup_of_Passwords.kdb-1", "version 3"},
                                                                {"Backup_of_Passwords.kdb-2", "version 2"}}));
}

// The run's own temporary and set-aside names are no longer than the highest
// generation's, so a base name as long as the generations allow still rotates.
class LongBaseName : public BackupFixture, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongBaseName, KeepsAsManyGenerationsAsTheKeepCount) {
    const std::string name = "Backup_of_Passwords.kdb-";
    std::string copies = InTestDir("");
    // Pads the folder so that folder, backslash and the 24 characters of the name add up to the
    // parameter: for 258 the folder gets 233. The subtraction is unsigned, so the test folder must
    // be shorter than that, or the count wraps to a huge value. At 258 the digit makes 259
    // characters, which with the terminating null fills MAX_PATH exactly.
    copies += std::string(GetParam() - name.size() - 1 - copies.size(), 'x');
    const std::string base = copies + "\\" + name;
    ASSERT_EQ(base.size(), GetParam());
    MakeDirectories(copies);
    Store("Quillvane.KeepXBackups", "3");
    // A prefix without a folder, so the copies land directly in the padded directory and the
    // length stays as computed.
    Store("Quillvane.PrefixOnSave", "Backup_of_");
    StoreDestination(1, copies);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int version = 1; version <= 4; ++version) {
        WriteFile(databasePath, "version " + std::to_string(version));
        Save();
        // Checked after each save, because the first one has nothing to rotate and could succeed
        // where a later one fails.
        EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014))) << "save " << version;
    }
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{name + "0", "version 4"},
                                                 {name + "1", "version 3"},
                                                 {name + "2", "version 2"}}));
}

// 258: generation 0 is the longest name a path may have.
INSTANTIATE_TEST_SUITE_P(Lengths, LongBaseName, ::testing::Values(250, 258));

TEST_F(BackupRunTest, KeepCountOneReplacesGenerationZeroInPlace) {
    StoreDestination(1, TestDir());
    MakeDirectory(InTestDir("SavedDBs"));
    // Lies beyond the keep count, which is 1 here as none is stored. Rotation must neither delete
    // this file nor overwrite it with the first save's copy.
    WriteFile(InTestDir("SavedDBs\\Backup_of_Passwords.kdb-1"), "left from a larger keep count");
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    WriteFile(databasePath, "second version");
    Save();
    EXPECT_EQ(ReadFolder(InTestDir("SavedDBs")),
              (FolderContent{{"Backup_of_Passwords.kdb-0", "second version"},
                             {"Backup_of_Passwords.kdb-1", "left from a larger keep count"}}));
}

// A full folder of a thousand generations, and one beyond them.
TEST_F(BackupRunTest, StoredKeepCountAboveOneThousandRotatesAsOneThousand) {
    Store("Quillvane.KeepXBackups", "5000");
    StoreDestination(1, TestDir());
    // The empty prefix puts the copies straight into the test folder, beside the generations
    // written next.
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    for (int n = 0; n <= 1000; ++n) WriteFile(InTestDir("Passwords.kdb-" + std::to_string(n)), std::to_string(n));
    Save();
    FolderContent expected{{"Passwords.kdb-0", DatabaseBytes}, {"Passwords.kdb-1000", "1000"}};
    // Each file holds its old number, so the shift can be read off: generation 999 now contains
    // "998", the former 999 is gone, and 1000 lies outside the range and keeps its content.
    for (int n = 0; n < 999; ++n) expected["Passwords.kdb-" + std::to_string(n + 1)] = std::to_string(n);
    FolderContent found = ReadFolder(TestDir());
    // The database folder and the host's settings file share the test folder and are not part of
    // the rotation.
    found.erase("Data");
    found.erase("KeePass.ini");
    EXPECT_EQ(found, expected);
}

struct GuardCase {
    const char* what;
    const char* databasePath;
};

void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupGuard : public BackupRunTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(BackupGuard, RunWithoutDatabasePathShowsSetsAndCopiesNothing) {
    StoreDestination(1, TestDir());
    ASSERT_NO_FATAL_FAILURE(Start());
    // A marker set after Start: the run must turn back before it gets as far as setting DBDIR.
    SetEnvironmentVariableA("DBDIR", "unchanged");
    // Sent directly so that the test decides the path argument; a null pointer arrives as 0.
    loader.Send(MsgBackupNow, reinterpret_cast<LPARAM>(GetParam().databasePath));
    // Not even the status text that opens a run may appear.
    EXPECT_TRUE(Events().empty());
    char dbdir[MAX_PATH] = "";
    GetEnvironmentVariableA("DBDIR", dbdir, MAX_PATH);
    EXPECT_STREQ(dbdir, "unchanged");
    EXPECT_FALSE(FileExists(InTestDir("SavedDBs")));
}

INSTANTIATE_TEST_SUITE_P(Paths, BackupGuard,
                         ::testing::Values(GuardCase{"no path", nullptr}, GuardCase{"empty path", ""}));

}  // namespace
