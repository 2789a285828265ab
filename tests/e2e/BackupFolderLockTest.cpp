// The folder's lock with the real calls: a backup into a folder whose lock
// another program holds waits for it, and gives up after a few seconds with
// the copy-failed box naming the lock file and nothing in the folder touched;
// a lock file left behind is taken over and goes with the run, whatever its
// attributes, and a folder at the lock's name fails the copy naming the lock.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "testhost/FileSystemFaults.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const char Stem[] = "Backup_of_Passwords.kdb-";

class BackupFolderLock : public BackupOfThreeGenerations {
protected:
    std::string Lock() const { return copies + "\\~qvlock.tmp"; }

    // As another run holds it: no sharing, gone when closed.
    HANDLE HoldTheLock() const {
        return CreateFileA(Lock().c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }

    FolderContent Rotated() {
        std::string prefix = Stem;
        return {{prefix + "0", ReadFile(databasePath)}, {prefix + "1", before[prefix + "0"]},
                {prefix + "2", before[prefix + "1"]}};
    }
};

TEST_F(BackupFolderLock, LockHeldAllAlongFailsTheCopyNamingTheLockAndTouchesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HANDLE other = HoldTheLock();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    BackUpNow();
    CloseHandle(other);
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), ErrorBoxEvent(CopyFailedText(Lock())),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(copies), before);
}

TEST_F(BackupFolderLock, RunWaitsForALockReleasedDuringItsWaitAndRotates) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HANDLE other = HoldTheLock();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread release([other] {
        Sleep(300);
        CloseHandle(other);
    });
    Save();
    release.join();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

TEST_F(BackupFolderLock, LockFileLeftBehindIsTakenOverAndGoesWithTheRun) {
    WriteFile(Lock(), "");
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

// As root, Wine opens a read-only file for writing all the same; Windows
// refuses it, and so does Wine for any other user, as whom the ctest entry
// e2e_tests_unprivileged_lock runs these.  The second test makes the open
// refuse as Windows would, whoever runs it.
TEST_F(BackupFolderLock, LockFileLeftBehindReadOnlyHiddenAndSystemIsTakenOverAndGoesWithTheRun) {
    WriteFile(Lock(), "");
    const DWORD leftover = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesA(Lock().c_str(), leftover));
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

TEST_F(BackupFolderLock, ReadOnlyLockFileLeftBehindThatRefusesTheOpenIsMadeWritableAndTakenOver) {
    WriteFile(Lock(), "");
    ASSERT_TRUE(SetFileAttributesA(Lock().c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_NO_FATAL_FAILURE(Start());
    {
        FileSystemFaults faults(loader.Module());
        faults.FailCall(1, ERROR_ACCESS_DENIED);
        Save();
        ASSERT_GE(faults.Calls().size(), 4u);
        std::vector<std::string> firstCalls(faults.Calls().begin(), faults.Calls().begin() + 4);
        EXPECT_EQ(firstCalls, (std::vector<std::string>{"CreateFileA", "GetFileAttributesA", "SetFileAttributesA",
                                                         "CreateFileA"}));
        for (size_t n = 0; n < 4; ++n) EXPECT_EQ(faults.Paths()[n].at(0), Lock()) << "call " << n + 1;
    }
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
    EXPECT_EQ(ReadFolder(copies), Rotated());
}

TEST_F(BackupFolderLock, FolderAtTheLockNameFailsTheCopyNamingTheLockAndTouchesNothing) {
    MakeDirectory(Lock());
    ASSERT_NO_FATAL_FAILURE(Start());
    BackUpNow();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), ErrorBoxEvent(LockInTheWayText(Lock())),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    FolderContent expected = before;
    expected["~qvlock.tmp"] = "(folder)";
    EXPECT_EQ(ReadFolder(copies), expected);
    RemoveDirectoryA(Lock().c_str());
}

}  // namespace
