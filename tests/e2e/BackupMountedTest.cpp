// SPDX-License-Identifier: GPL-2.0-or-later
// Backups onto folders that tests/e2e/mounted-folders.sh prepares on the Unix
// side (the ctest entry e2e_tests_mounted): a full 1 MB disk, a drive letter
// mapped to a folder of its own, and one folder reached under a second drive
// letter and through a link.
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Runs the plug-in against folders named by environment variables, then compares the events it
// raised and the files it left. PreparedFolder turns an unset variable into an empty string, on
// which a test skips itself instead of failing. Tests that start the plug-in themselves store the
// destination before Start and trigger the run afterwards. The prepared folders outlive a single
// test, so leftovers are removed before the run and the copies after it.
std::string PreparedFolder(const char* variable) {
    const char* value = getenv(variable);
    return value ? value : "";
}

// The pattern repeats after 251 bytes, and the seed shifts all of it: with 'a' (97) byte 0 is 97
// and byte 36 is 98, since 36 * 7 % 251 is 1. Files made with different seeds therefore differ
// even at equal size, and a swapped generation shows up.
std::string Bytes(size_t count, char seed) {
    std::string bytes(count, '\0');
    for (size_t n = 0; n < count; ++n) bytes[n] = static_cast<char>(seed + n * 7 % 251);
    return bytes;
}

// Sizes and hashes instead of the contents, so that a failure stays readable.
std::map<std::string, std::string> Summary(const FolderContent& content) {
    std::map<std::string, std::string> summary;
    for (const auto& [name, bytes] : content)
        summary[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
    return summary;
}

// Space available to the caller. The structure starts at zero, so a query that fails reads as 0
// bytes free.
ULONGLONG FreeBytes(const std::string& folder) {
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr);
    return free.QuadPart;
}

class BackupRunMounted : public BackupFixture {
protected:
    // The folder listed again under another way to it: each save rotates it once.
    void ExpectOneFolderRotatedOncePerSave(const std::string& folder, const std::string& otherWay) {
        RemoveTree(folder);
        MakeDirectories(folder + "\\SavedDBs");
        ASSERT_TRUE(FileExists(otherWay + "\\SavedDBs")) << otherWay << " does not lead to " << folder;
        SaveThreeTimesInto({folder, otherWay});
        EXPECT_EQ(Events(), SavesIntoAFolderListedTwice(3));
        EXPECT_EQ(ReadFolder(folder + "\\SavedDBs"), ThreeSavesRotatedOnce());
        RemoveTree(folder);
    }
};

TEST_F(BackupRunMounted, FullDiskKeepsEveryGenerationAndLeavesNoTemporaryFile) {
    std::string disk = PreparedFolder("QV_FULL_DISK");
    if (disk.empty()) GTEST_SKIP() << "no full disk: run through the ctest entry e2e_tests_mounted, as root";
    RemoveTree(disk + "\\Backups");
    std::string copies = disk + "\\Backups";
    MakeDirectory(copies);
    for (int n = 0; n < 3; ++n)
        WriteFile(copies + "\\Passwords.kdb-" + std::to_string(n), Bytes(280 * 1024, static_cast<char>('a' + n)));
    auto before = Summary(ReadFolder(copies));
    ASSERT_EQ(before.size(), 3u);
    WriteFile(databasePath, Bytes(400 * 1024, 'z'));
    ULONGLONG freeBefore = FreeBytes(copies);
    ASSERT_LT(freeBefore, 400u * 1024) << "the disk has room for the copy";
    Store("Quillvane.KeepXBackups", "3");
    StoreDestination(1, copies);
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    BackUpNow();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(copies + "\\Passwords.kdb-0", ERROR_DISK_FULL,
                                                                               copies + "\\Passwords.kdb~")),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(Summary(ReadFolder(copies)), before);
    EXPECT_EQ(FreeBytes(copies), freeBefore) << "part of a copy still takes room";
    RemoveTree(copies);
}

TEST_F(BackupRunMounted, DriveRootTakesTheCopyDirectlyAtTheRoot) {
    std::string drive = PreparedFolder("QV_DRIVE_ROOT");
    if (drive.empty()) GTEST_SKIP() << "no drive of its own: run through the ctest entry e2e_tests_mounted";
    std::string copy = drive + "\\Passwords.kdb-0";
    DeleteFileA(copy.c_str());
    // The stored destination ends in a backslash, while the expected copy path has exactly one
    // between drive and name.
    StoreDestination(1, drive + "\\");
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    EXPECT_EQ(ReadFolder(drive + "\\"), (FolderContent{{"Passwords.kdb-0", ReadFile(databasePath)}}));
    DeleteFileA(copy.c_str());
}

TEST_F(BackupRunMounted, MissingFoldersOnAShareAreCreatedOnTheShare) {
    std::string share = PreparedFolder("QV_UNC_SHARE");
    if (share.empty()) GTEST_SKIP() << "no share: run through the ctest entry e2e_tests_mounted";
    RemoveTree(share + "\\Backups");
    StoreDestination(1, share + "\\Backups");
    MakeDirectory(InTestDir("Current"));
    // The current folder is an empty one made for this test, so a share path mistaken for a
    // relative one would leave its folders there, where the listing below finds them.
    ASSERT_NO_FATAL_FAILURE(StartWithCurrentDirectory(InTestDir("Current"), InTestDir("Current")));
    Save();
    std::string copies = share + "\\Backups\\SavedDBs";
    EXPECT_EQ(Events(), OneCopyIntoACreatedFolder(copies));
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{"Backup_of_Passwords.kdb-0", ReadFile(databasePath)}}));
    EXPECT_TRUE(ListDirectory(InTestDir("Current")).empty()) << "something was created in the current folder";
    RemoveTree(share + "\\Backups");
}

TEST_F(BackupRunMounted, OneFolderUnderASecondDriveLetterRotatesOncePerSave) {
    std::string folder = PreparedFolder("QV_SHARED_FOLDER");
    std::string drive = PreparedFolder("QV_SHARED_DRIVE");
    if (folder.empty() || drive.empty()) GTEST_SKIP() << "no second drive: run through the ctest entry e2e_tests_mounted";
    ExpectOneFolderRotatedOncePerSave(folder + "\\Backups", drive + "\\Backups");
}

TEST_F(BackupRunMounted, OneFolderThroughALinkRotatesOncePerSave) {
    std::string folder = PreparedFolder("QV_SHARED_FOLDER");
    std::string linked = PreparedFolder("QV_LINKED_FOLDER");
    if (folder.empty() || linked.empty()) GTEST_SKIP() << "no linked folder: run through the ctest entry e2e_tests_mounted";
    ExpectOneFolderRotatedOncePerSave(folder + "\\Backups", linked + "\\Backups");
}

}  // namespace
