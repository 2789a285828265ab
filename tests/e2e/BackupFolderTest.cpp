// Which folder a destination names: one folder under several spellings is
// backed up once a run, and relative paths resolve against a known folder,
// never against whatever folder is current when the run starts.
#include <algorithm>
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
        // The repeats ask nothing, show nothing and take no number.
        EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                      StatusEvent(BackedUpText(1)), StatusEvent(BuiltIn(40014))}));
    }
    FolderContent twoVersions{{std::string(Stem) + "0", "version 2"}, {std::string(Stem) + "1", "version 1"}};
    EXPECT_EQ(ReadFolder(InTestDir("Backups\\SavedDBs")), twoVersions);
    EXPECT_EQ(ReadFolder(InTestDir("Other\\SavedDBs")), twoVersions);
}

class BackupRelativeDestination : public BackupFixture, public ::testing::WithParamInterface<RelativePathCase> {};

TEST_P(BackupRelativeDestination, ResolvesAgainstItsOwnFolderAndNothingAppearsInTheLaterCurrentOne) {
    MakeDirectory(InTestDir("Start"));
    MakeDirectory(InTestDir("Later"));
    std::vector<std::string> arguments;
    if (GetParam().fromCommandLine)
        arguments.push_back("-quillvane.dest:Backups");
    else
        StoreDestination(1, "Backups");
    ASSERT_NO_FATAL_FAILURE(StartWithCurrentDirectory(InTestDir("Start"), InTestDir("Later"), arguments));
    Save();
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
