// SPDX-License-Identifier: GPL-2.0-or-later
// Backups onto four separate file systems whose file identities agree, which
// tests/e2e/separate-file-systems.sh mounts as root (the ctest entry
// e2e_tests_separate_file_systems): two tmpfs and two ext4 images, which Wine
// reports with volume serial number 0 and the roots of which share their
// inode numbers, and the first of them once more through a link.  Each file
// system is backed up; only the link is the same folder.
#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

std::vector<std::string> PreparedFolders() {
    std::vector<std::string> folders;
    const char* value = getenv("QV_SEPARATE_FOLDERS");
    std::istringstream list(value ? value : "");
    for (std::string folder; std::getline(list, folder, ';');) folders.push_back(folder);
    return folders;
}

// The volume serial number and file index, as the identity's fallback reads them.
std::string IdentityOf(const std::string& folder) {
    HANDLE handle = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION file{};
    bool read = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &file);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!read) return "unreadable";
    return std::to_string(file.dwVolumeSerialNumber) + ":" + std::to_string(file.nFileIndexHigh) + ":" +
           std::to_string(file.nFileIndexLow);
}

class BackupSeparateFileSystems : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        roots = PreparedFolders();
        if (roots.empty())
            GTEST_SKIP() << "no file systems: run through the ctest entry e2e_tests_separate_file_systems";
        ASSERT_EQ(roots.size(), 5u);
    }

    // The folder `name` in each, listed in their order: saved once, the first
    // four each hold the copy, and the fifth is named as the first again.
    void ExpectEachFileSystemBackedUp(const std::string& name) {
        for (size_t d = 0; d < roots.size(); ++d) StoreDestination(static_cast<int>(d) + 1, In(d, name));
        // Both tmpfs, and both ext4 images, look alike: identities alone would take them for one.
        ASSERT_EQ(IdentityOf(In(0, name)), IdentityOf(In(2, name)));
        ASSERT_EQ(IdentityOf(In(1, name)), IdentityOf(In(3, name)));
        ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
        Save();
        std::vector<std::string> expected{StatusEvent(BuiltIn(40016))};
        for (int d = 0; d < 4; ++d) expected.push_back(StatusEvent(BackedUpText(d)));
        expected.push_back(StatusEvent(SameFolderText(4, 0)));
        expected.push_back(StatusEvent(BuiltIn(40014)));
        EXPECT_EQ(Events(), expected);
        for (size_t d = 0; d < 4; ++d) {
            std::string copy = In(d, name) + "\\Passwords.kdb-0";
            EXPECT_EQ(ReadFile(copy), ReadFile(databasePath)) << copy;
            DeleteFileA(copy.c_str());
        }
    }

    std::string In(size_t d, const std::string& name) const { return name.empty() ? roots[d] : roots[d] + "\\" + name; }

    std::vector<std::string> roots;
};

// First, while each file system is fresh: a folder made on each in the same
// order gets the same inode number on both of a kind.
TEST_F(BackupSeparateFileSystems, AFreshFolderOnEachIsBackedUpEachTime) {
    for (size_t d = 0; d < 4; ++d) MakeDirectory(roots[d] + "\\Backups");
    ExpectEachFileSystemBackedUp("Backups");
    for (size_t d = 0; d < 4; ++d) RemoveTree(roots[d] + "\\Backups");
}

TEST_F(BackupSeparateFileSystems, EachRootIsBackedUpEachTime) {
    ExpectEachFileSystemBackedUp("");
}

}  // namespace
