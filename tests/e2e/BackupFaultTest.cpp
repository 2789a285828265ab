// SPDX-License-Identifier: GPL-2.0-or-later
// Nothing a user already has is lost when a backup fails on the way: after
// each real fault every generation is still there byte for byte, the error is
// reported and no temporary file is left beside the generations.
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Sets up one fault at a time, starts the host, runs a backup through BackUpNow() or Save(), and
// compares the reported events and the folder's contents with what they should be. The folder
// `copies` must equal either `before`, its contents ahead of the run, or Rotated(), the result of
// a good run. Faults in files are made before Start(), while a host class is refused after it.
// Where two destinations are stored, the first one fails and the second must still rotate.
const char Stem[] = "Backup_of_Passwords.kdb-";

class BackupUnderFaults : public BackupOfThreeGenerations {
protected:

    std::string GenerationZero() const { return copies + "\\" + Stem + "0"; }

    // The box names the file that failed, and why, with the file the reason concerns.
    std::vector<std::string> FailedRunOnDemand(const std::string& failedFile, DWORD error,
                                               const std::string& reasonFile = "") const {
        return {StatusEvent(BuiltIn(40016)), ErrorBoxEvent(CopyFailedText(failedFile, error, reasonFile)),
                StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))};
    }

    // What a successful run makes of the three generations.
    FolderContent Rotated() {
        std::string prefix = Stem;
        // With three kept, the database becomes generation 0, the old 0 and 1 move up and the old
        // 2 drops out. The database is read when this is called, so it must not have changed since
        // the run.
        return {{prefix + "0", ReadFile(databasePath)}, {prefix + "1", before[prefix + "0"]},
                {prefix + "2", before[prefix + "1"]}};
    }
};

TEST_F(BackupUnderFaults, MissingDatabaseFileKeepsEveryGeneration) {
    DeleteFileA(databasePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(), FailedRunOnDemand(GenerationZero(), ERROR_FILE_NOT_FOUND, databasePath));
    EXPECT_EQ(ReadFolder(copies), before);
}

// A generation held open by another program (without sharing deletion) can
// neither move nor be replaced: the rotation is undone, the set-aside
// oldest generation returns, and the box names the generation held.
struct LockCase {
    const char* what;
    int lockedGeneration;
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupWithLockedGeneration : public BackupUnderFaults, public ::testing::WithParamInterface<LockCase> {};

TEST_P(BackupWithLockedGeneration, FailedRenameLeavesEveryGenerationAsItWas) {
    std::string locked = copies + "\\" + Stem + std::to_string(GetParam().lockedGeneration);
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    CloseHandle(holder);
    EXPECT_EQ(Events(), FailedRunOnDemand(locked, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFolder(copies), before);
}

// Generations have to move up oldest first, or one would overwrite the next. With generation 0
// held, the move of 1 to 2 must therefore be undone too; with 1 held, just the set-aside
// generation has to return.
INSTANTIATE_TEST_SUITE_P(Generations, BackupWithLockedGeneration,
                         ::testing::Values(LockCase{"generation 0 held open", 0},
                                           LockCase{"generation 1 held open", 1}));

TEST_F(BackupUnderFaults, DeclinedDirectoryCreationCreatesNothingAndOtherDestinationsStillRotate) {
    StoreDestination(1, InTestDir("NotYet"));
    StoreDestination(2, InTestDir("Backups"));
    ASSERT_NO_FATAL_FAILURE(Start());
    boxes->QueueAnswer(IDNO);
    Save();
    std::string declinedCopy = InTestDir("NotYet\\SavedDBs\\") + Stem + "0";
    EXPECT_EQ(Events(),
              (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                        BoxEvent(MB_ICONQUESTION, MB_YESNO, IDNO,
                                                 CreateQuestionText(InTestDir("NotYet\\SavedDBs"))),
                                        ErrorBoxEvent(CopyFailedText(declinedCopy, ERROR_PATH_NOT_FOUND,
                                                                            InTestDir("NotYet\\SavedDBs\\~qvlock.tmp"))), StatusEvent(BackedUpText(1)),
                                        StatusEvent(BuiltIn(40013))}));
    EXPECT_FALSE(FileExists(InTestDir("NotYet")));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

TEST_F(BackupUnderFaults, DestinationFolderThatIsARegularFileIsLeftAloneAndOtherDestinationsStillRotate) {
    StoreDestination(1, InTestDir("Plain"));
    StoreDestination(2, InTestDir("Backups"));
    MakeDirectory(InTestDir("Plain"));
    WriteFile(InTestDir("Plain\\SavedDBs"), "not a folder");
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(),
              (std::vector<std::string>{
                  StatusEvent(BuiltIn(40016)),
                  BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(InTestDir("Plain\\SavedDBs"))),
                  StatusEvent(StatusWithReason(BuiltIn(40037), ERROR_ALREADY_EXISTS)),
                  ErrorBoxEvent(CopyFailedText(InTestDir("Plain\\SavedDBs\\") + Stem + "0", ERROR_PATH_NOT_FOUND,
                                               InTestDir("Plain\\SavedDBs\\~qvlock.tmp"))),
                  StatusEvent(BackedUpText(1)), StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(InTestDir("Plain")), (FolderContent{{"SavedDBs", "not a folder"}}));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

TEST_F(BackupUnderFaults, ParentFolderThatIsARegularFileFailsTheCreationAndOtherDestinationsStillRotate) {
    StoreDestination(1, InTestDir("Plain\\Deeper"));
    StoreDestination(2, InTestDir("Backups"));
    WriteFile(InTestDir("Plain"), "not a folder");
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    std::string missing = InTestDir("Plain\\Deeper\\SavedDBs");
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            StatusEvent(BuiltIn(40016)),
                            BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(missing)),
                            StatusEvent(StatusWithReason(BuiltIn(40037), ERROR_PATH_NOT_FOUND)), ErrorBoxEvent(CopyFailedText(missing + "\\" + Stem + "0", ERROR_PATH_NOT_FOUND,
                                                                         missing + "\\~qvlock.tmp")),
                            StatusEvent(BackedUpText(1)), StatusEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFile(InTestDir("Plain")), "not a folder");
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

// A folder of the user's, with a file in it, where a generation or the
// temporary copy would be: never taken for a copy, so nothing moves and the
// box names it.
TEST_F(BackupUnderFaults, FolderAtACopysNameFailsTheDestinationNamingItAndTouchesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const std::string& name : {std::string(Stem) + "1", std::string(Stem) + "0", std::string(Stem) + "2",
                                    std::string("Backup_of_Passwords.kdb~")}) {
        SCOPED_TRACE(name);
        RemoveTree(copies);
        WriteGenerations(copies, Stem, 3);
        DeleteFileA((copies + "\\" + name).c_str());
        MakeDirectory(copies + "\\" + name);
        WriteFile(copies + "\\" + name + "\\notes.txt", "the user's own");
        const FolderContent folder = ReadFolder(copies);
        ClearEvents();
        BackUpNow();
        // What is in the way is the plug-in's own finding: no call failed, so no system reason.
        EXPECT_EQ(Events(), FailedRunOnDemand(copies + "\\" + name, ERROR_SUCCESS));
        EXPECT_EQ(ReadFolder(copies), folder);
        EXPECT_EQ(ReadFile(copies + "\\" + name + "\\notes.txt"), "the user's own");
    }
}

// What a run of the version before that was stopped half-way may leave: its
// unfinished copy and the oldest generation it had set aside, under its names.
class BackupAfterStoppedRun : public BackupUnderFaults {
protected:
    // The base goes first, as the lines after it need `copies` and `before`. At the end generation
    // 2 exists only as the `old` file, so a run that dropped that file without a new copy would
    // lose a generation.
    void SetUp() override {
        BackupUnderFaults::SetUp();
        std::string oldest = copies + "\\" + Stem + "2";
        DeleteFileA(oldest.c_str());
        WriteFile(copies + "\\" + Stem + "new.quillvane-tmp", "half a copy");
        std::string setAside = copies + "\\" + Stem + "old.quillvane-tmp";
        WriteFile(setAside, before[std::string(Stem) + "2"]);
        WrittenBefore(setAside, copies + "\\" + Stem + "1");
    }

    // A set-aside copy keeps the date it had as a generation: older than the younger ones.
    static void WrittenBefore(const std::string& path, const std::string& younger) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExA(younger.c_str(), GetFileExInfoStandard, &data));
        ULARGE_INTEGER time{{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}};
        // FILETIME counts steps of 100 ns, so 36,000,000,000 of them are 3,600 seconds, one hour.
        // The two 32-bit halves are joined first so that the subtraction can borrow across them.
        time.QuadPart -= 36000000000ULL;
        FILETIME written{time.LowPart, time.HighPart};
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
};

TEST_F(BackupAfterStoppedRun, FailedRunKeepsTheSetAsideGenerationAndLeavesNoTemporaryFile) {
    DeleteFileA(databasePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(), FailedRunOnDemand(GenerationZero(), ERROR_FILE_NOT_FOUND, databasePath));
    FolderContent kept = before;
    kept[std::string(Stem) + "old.quillvane-tmp"] = kept[std::string(Stem) + "2"];
    kept.erase(std::string(Stem) + "2");
    EXPECT_EQ(ReadFolder(copies), kept);
}

TEST_F(BackupAfterStoppedRun, SuccessfulRunRotatesAndLeavesNoTemporaryFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

// A read-only database killed between its copy and the clearing of the
// copy's attribute, or leftovers of an older version: read-only leftovers
// are cleared as well.
TEST_F(BackupAfterStoppedRun, ReadOnlyLeftoversAreClearedAndTheRunRotates) {
    // DeleteFile fails on a read-only file, so these leftovers stay in the way unless the run
    // clears the attribute first.
    for (const char* suffix : {"new.quillvane-tmp", "old.quillvane-tmp"})
        SetFileAttributesA((copies + "\\" + Stem + suffix).c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

// Runs on a host that does not give every object the run asks for.
class BackupWithoutHostObject : public BackupUnderFaults {
protected:
    void StartRefusing(const GUID& refusedClass, std::vector<std::string> arguments = {}) {
        ASSERT_NO_FATAL_FAILURE(Start(std::move(arguments)));
        // Refused only after Start, so the fault meets the run and not the start. A failed ASSERT
        // above leaves just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE
        // again.
        host.RefuseClass(refusedClass);
    }
};

TEST_F(BackupWithoutHostObject, NoConfigurationToReadReportsErrorsAndTouchesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartRefusing(CLSID_KpConfigRead));
    BackUpNow();
    // No box names a failed copy: without the configuration the run has no destinations to try,
    // and reports just its result.
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BuiltIn(40013)),
                                                  WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(copies), before);
    EXPECT_EQ(host.Config().Text("Quillvane.Destination.1"), InTestDir("Backups"));
}

TEST_F(BackupWithoutHostObject, NoPathUtilitiesStillCopiesWhereItCanAndReportsErrors) {
    StoreDestination(2, InTestDir("Missing"));
    ASSERT_NO_FATAL_FAILURE(StartRefusing(CLSID_KpPathUtilities));
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                            ErrorBoxEvent(CopyFailedText(InTestDir("Missing\\SavedDBs\\") + Stem + "0", ERROR_PATH_NOT_FOUND,
                                                         InTestDir("Missing\\SavedDBs\\~qvlock.tmp"))),
                            StatusEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFile(GenerationZero()), ReadFile(databasePath));
}

TEST_F(BackupWithoutHostObject, NoConfigurationToWriteStillWarnsOfTheEmptyList) {
    host.Config().Erase("Quillvane.Destination.1");
    ASSERT_NO_FATAL_FAILURE(StartRefusing(CLSID_KpConfigWrite));
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), WarningBoxEvent(BuiltIn(40011)),
                                                  StatusEvent(BuiltIn(40013))}));
    // The warning must not depend on being able to write: the entry erased above is still unstored
    // afterwards.
    EXPECT_EQ(host.Config().StateOf("Quillvane.Destination.1"), ConfigFile::State::NeverStored);
}

TEST_F(BackupWithoutHostObject, NoCommandLineForLockedDestinationsReportsErrorsWithoutWarning) {
    ASSERT_NO_FATAL_FAILURE(StartRefusing(CLSID_KpCommandLineArgs, {"-quillvane.dest:" + InTestDir("Backups")}));
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BuiltIn(40013))}));
    // The stored list still names this folder, so finding it unchanged shows that the run does not
    // fall back on that list when the command line cannot be read.
    EXPECT_EQ(ReadFolder(copies), before);
}

}  // namespace
