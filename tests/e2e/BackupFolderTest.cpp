// SPDX-License-Identifier: GPL-2.0-or-later
// Which folder a destination names: one folder under several spellings is
// backed up once a run, and relative paths resolve against a known folder,
// never against whatever folder is current when the run starts.
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const char Stem[] = "Backup_of_Passwords.kdb-";

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    return text;
}

class BackupSameFolder : public BackupFixture {};

TEST_F(BackupSameFolder, OneFolderUnderThreeSpellingsRotatesOncePerSave) {
    Store("Quillvane.KeepXBackups", "4");
    StoreDestination(1, InTestDir("Backups"));
    StoreDestination(2, InTestDir("Backups") + "\\");
    StoreDestination(3, LowerCase(InTestDir("BACKUPS")));
    StoreDestination(4, InTestDir("Other"));
    MakeDirectories(InTestDir("Backups\\SavedDBs"));
    MakeDirectories(InTestDir("Other\\SavedDBs"));
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int save = 1; save <= 2; ++save) {
        WriteFile(databasePath, "version " + std::to_string(save));
        ClearEvents();
        Save();
        // The repeats ask nothing, keep their numbers and are named as the same folder as the first.
        EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                      StatusEvent(SameFolderText(1, 0)),
                                                      StatusEvent(SameFolderText(2, 0)), StatusEvent(BackedUpText(3)),
                                                      StatusEvent(BuiltIn(40014))}));
    }
    FolderContent twoVersions{{std::string(Stem) + "0", "version 2"}, {std::string(Stem) + "1", "version 1"}};
    EXPECT_EQ(ReadFolder(InTestDir("Backups\\SavedDBs")), twoVersions);
    EXPECT_EQ(ReadFolder(InTestDir("Other\\SavedDBs")), twoVersions);
}

const char Plain[] = "Long Backup Folder";

// Gives an empty string when the call fails (0) or the buffer is too small (the size needed is
// returned). The path must exist, because Windows looks the short name up on the disk.
std::string ShortName(const std::string& path) {
    char shortName[MAX_PATH] = "";
    DWORD length = GetShortPathNameA(path.c_str(), shortName, MAX_PATH);
    return length > 0 && length < MAX_PATH ? shortName : "";
}

std::string ForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Another spelling of the folder `Plain` in the test folder `dir`.
struct SpellingCase {
    const char* what;
    // A function rather than a finished string, because the test folder is known, and the short
    // name can be looked up, only once the test is running.
    std::string (*spell)(const std::string& dir);
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// instead of the struct's bytes.
void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << c.what;
}

const SpellingCase Spellings[] = {
    {"through Other\\..\\", [](const std::string& dir) { return dir + "\\Other\\..\\" + Plain; }},
    {"through .\\ and a trailing \\.", [](const std::string& dir) { return dir + "\\.\\" + Plain + "\\."; }},
    {"with forward slashes", [](const std::string& dir) { return ForwardSlashes(dir + "\\" + Plain); }},
    {"by its short name", [](const std::string& dir) { return ShortName(dir + "\\" + Plain); }},
    {"with a trailing dot", [](const std::string& dir) { return dir + "\\" + Plain + "."; }},
};

class BackupFolderSpelling : public BackupFixture, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(BackupFolderSpelling, IsTheSameFolderAndRotatesOncePerSave) {
    std::string folder = InTestDir(Plain);
    MakeDirectories(folder + "\\SavedDBs");
    MakeDirectory(InTestDir("Other"));
    std::string spelling = GetParam().spell(TestDir());
    ASSERT_FALSE(spelling.empty());
    ASSERT_NE(spelling, folder);
    SaveThreeTimesInto({folder, spelling});
    EXPECT_EQ(Events(), SavesIntoAFolderListedTwice(3));
    EXPECT_EQ(ReadFolder(folder + "\\SavedDBs"), ThreeSavesRotatedOnce());
    EXPECT_EQ(ListDirectory(folder), std::vector<std::string>{"SavedDBs"});
}

INSTANTIATE_TEST_SUITE_P(Spellings, BackupFolderSpelling, ::testing::ValuesIn(Spellings));

// A sibling of `Plain` that is another folder.
struct SiblingCase {
    const char* what;
    const char* name;
    // Whether the sibling's folder for the copies is made before the first save; if not, that save
    // asks to create it.
    bool exists;
};

void PrintTo(const SiblingCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupSiblingFolder : public BackupFixture, public ::testing::WithParamInterface<SiblingCase> {};

TEST_P(BackupSiblingFolder, IsAnotherFolderAndEachRotatesOncePerSave) {
    std::string folder = InTestDir(Plain);
    std::string sibling = InTestDir(GetParam().name);
    MakeDirectories(folder + "\\SavedDBs");
    if (GetParam().exists) MakeDirectories(sibling + "\\SavedDBs");
    SaveThreeTimesInto({folder, sibling});
    std::vector<std::string> expected = SavesIntoFolders(3, 2);
    // Index 2 lies between the first save's BackedUpText(0) and BackedUpText(1), so the question
    // comes just before the sibling's own copy. It is expected once, as the later saves find the
    // folder there: 13 events instead of 12.
    if (!GetParam().exists)
        expected.insert(expected.begin() + 2,
                        BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(sibling + "\\SavedDBs")));
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(ReadFolder(folder + "\\SavedDBs"), ThreeSavesRotatedOnce());
    EXPECT_EQ(ReadFolder(sibling + "\\SavedDBs"), ThreeSavesRotatedOnce());
}

// Both names begin with the whole of `Plain`, so a comparison that stopped at its length would
// take them for the same folder.
INSTANTIATE_TEST_SUITE_P(Siblings, BackupSiblingFolder,
                         ::testing::Values(SiblingCase{"a similar name", "Long Backup Folders", true},
                                           SiblingCase{"a missing folder, created on the first save",
                                                       "Long Backup Folder 2", false}));

// Neither can be opened, so neither has a file identity to compare.
TEST_F(BackupSameFolder, TwoMissingFoldersAreTwoFolders) {
    StoreDestination(1, InTestDir("Missing A"));
    StoreDestination(2, InTestDir("Missing B"));
    ASSERT_NO_FATAL_FAILURE(Start());
    boxes->QueueAnswer(IDNO);
    boxes->QueueAnswer(IDNO);
    Save();
    auto declined = [&](const char* folder) {
        std::string copies = InTestDir(folder) + "\\SavedDBs";
        return std::vector<std::string>{BoxEvent(MB_ICONQUESTION, MB_YESNO, IDNO, CreateQuestionText(copies)),
                                        ErrorBoxEvent(CopyFailedText(copies + "\\" + Stem + "0", ERROR_PATH_NOT_FOUND,
                                                                     copies + "\\~qvlock.tmp"))};
    };
    std::vector<std::string> expected{StatusEvent(BuiltIn(40016))};
    for (const char* folder : {"Missing A", "Missing B"}) {
        auto events = declined(folder);
        expected.insert(expected.end(), events.begin(), events.end());
    }
    expected.push_back(StatusEvent(BuiltIn(40013)));
    EXPECT_EQ(Events(), expected);
}

class BackupRelativeDestination : public BackupFixture, public ::testing::WithParamInterface<RelativePathCase> {};

TEST_P(BackupRelativeDestination, ResolvesAgainstItsOwnFolderAndNothingAppearsInTheLaterCurrentOne) {
    // Two different folders tell the moment of resolving apart: a path resolved during start-up
    // lands below Start, one resolved only at the save would land below Later.
    MakeDirectory(InTestDir("Start"));
    MakeDirectory(InTestDir("Later"));
    std::vector<std::string> arguments;
    if (GetParam().fromCommandLine)
        arguments.push_back("-quillvane.dest:Backups");
    else
        StoreDestination(1, "Backups");
    ASSERT_NO_FATAL_FAILURE(StartWithCurrentDirectory(InTestDir("Start"), InTestDir("Later"), arguments));
    Save();
    // An empty base stands for the test folder itself. "Backups" from the command line thus
    // becomes Start\Backups\SavedDBs, and from the store Backups\SavedDBs directly below the test
    // folder.
    std::string base = *GetParam().expectedBase ? InTestDir(GetParam().expectedBase) : TestDir();
    std::string copies = base + "\\Backups\\SavedDBs";
    EXPECT_EQ(Events(), OneCopyIntoACreatedFolder(copies));
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{std::string(Stem) + "0", ReadFile(databasePath)}}));
    EXPECT_TRUE(ListDirectory(InTestDir("Later")).empty()) << "something was created in the later current folder";
}

INSTANTIATE_TEST_SUITE_P(Sources, BackupRelativeDestination,
                         ::testing::Values(RelativePathCase{"from the command line", true, "Start"},
                                           RelativePathCase{"from the store", false, ""}));

}  // namespace
