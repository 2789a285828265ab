// SPDX-License-Identifier: GPL-2.0-or-later
// Windows' own file system behind the seam, on real files: each call gives
// its own error whatever the thread's last error says afterwards, a listing
// shows folders too with their attributes, and a lock is given back when its
// UniqueFile goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "files/FileSystem.h"

namespace {

class WindowsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temporary[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temporary), 0u);
        folder = std::string(temporary) + "qv-windows-files-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }

    void TearDown() override {
        for (const char* name : {"file", "other", "lock"}) DeleteFileA(In(name).c_str());
        RemoveDirectoryA(In("sub").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    std::string In(const char* name) const { return folder + "\\" + name; }

    void MakeFile(const char* name) const {
        HANDLE file =
            CreateFileA(In(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }

    FileSystem& files = WindowsFiles();
    std::string folder;
};

TEST_F(WindowsFilesTest, EachFailingCallGivesItsOwnErrorAndEachGoodOneSucceeds) {
    MakeFile("file");
    MakeFile("other");
    DWORD attributes = 0;
    struct Case {
        const char* call;
        FileResult result;
        bool succeeds;
        DWORD error;
    };
    const Case cases[] = {
        {"Move of a missing file", files.Move(In("missing").c_str(), In("other").c_str()), false, ERROR_FILE_NOT_FOUND},
        {"Move onto a file", files.Move(In("file").c_str(), In("other").c_str()), false, ERROR_ALREADY_EXISTS},
        {"Delete of a missing file", files.Delete(In("missing").c_str()), false, ERROR_FILE_NOT_FOUND},
        {"Attributes of a missing file", files.Attributes(In("missing").c_str(), attributes), false,
         ERROR_FILE_NOT_FOUND},
        {"Flush of a missing file", files.Flush(In("missing").c_str()), false, ERROR_FILE_NOT_FOUND},
        {"Copy from a missing file", files.Copy(In("missing").c_str(), In("other").c_str()), false,
         ERROR_FILE_NOT_FOUND},
        {"Flush of a file", files.Flush(In("file").c_str()), true, ERROR_SUCCESS},
        {"Attributes of a file", files.Attributes(In("file").c_str(), attributes), true, ERROR_SUCCESS},
    };
    SetLastError(ERROR_INVALID_FUNCTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(static_cast<bool>(c.result), c.succeeds);
        EXPECT_EQ(c.result.Error(), c.error);
    }
}

TEST_F(WindowsFilesTest, FindListsFilesAndFoldersWithTheirAttributesButNeitherDotEntry) {
    MakeFile("file");
    ASSERT_TRUE(CreateDirectoryA(In("sub").c_str(), nullptr));
    std::vector<FoundFile> found;
    ASSERT_TRUE(files.Find(In("*").c_str(), found));
    ASSERT_EQ(found.size(), 2u);
    for (const FoundFile& entry : found) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(entry.name == "file" || entry.name == "sub");
        EXPECT_EQ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, entry.name == "sub");
    }
    EXPECT_TRUE(files.Find(In("none*").c_str(), found));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(files.Find((folder + "\\missing\\*").c_str(), found)) << "a missing folder is an empty listing";
}

TEST_F(WindowsFilesTest, ALockRefusesASecondOpenerAndGoesWhenItsLastOwnerCloses) {
    UniqueFile lock;
    ASSERT_TRUE(files.OpenLock(In("lock").c_str(), lock));
    UniqueFile second;
    EXPECT_TRUE(files.OpenLock(In("lock").c_str(), second).FailedWith(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(second.IsOpen());
    UniqueFile moved = std::move(lock);
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_NE(GetFileAttributesA(In("lock").c_str()), INVALID_FILE_ATTRIBUTES) << "the move closed the lock";
    EXPECT_TRUE(moved.Close());
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(GetFileAttributesA(In("lock").c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file stayed";
    {
        UniqueFile scoped;
        ASSERT_TRUE(files.OpenLock(In("lock").c_str(), scoped));
    }
    EXPECT_EQ(GetFileAttributesA(In("lock").c_str()), INVALID_FILE_ATTRIBUTES) << "the lock outlived its owner";
}

}  // namespace
