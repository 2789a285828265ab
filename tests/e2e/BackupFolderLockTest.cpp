// The folder's lock with the real calls: a backup into a folder whose lock
// another program holds waits for it, and gives up after a few seconds with
// the copy-failed box naming the lock file and nothing in the folder touched;
// a lock file left behind is taken over and goes with the run.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
