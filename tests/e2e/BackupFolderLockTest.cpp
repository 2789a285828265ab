// SPDX-License-Identifier: GPL-2.0-or-later
// The folder's lock with the real calls: a backup into a folder whose lock
// another program holds waits for it, longer than the few seconds it once
// waited, its progress window saying so; skipped during the wait, the box
// says that another backup uses the folder, and nothing in it is touched.  A
// lock file left behind is taken over and goes with the run, whatever its
// attributes, and a folder at the lock's name fails the copy naming the lock.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "testhost/FileSystemFaults.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/ProgressWatcher.h"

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

TEST_F(BackupFolderLock, WaitForALockHeldAllAlongIsShownAndSkippedWithTheBoxOfAHeldFolderTouchingNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HANDLE other = HoldTheLock();
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    watcher.onTick = [](HWND window) { PressSkip(window, SkipBy::Button); };
    BackUpNow();
    CloseHandle(other);
    ASSERT_FALSE(watcher.Changes().empty()) << "no progress window while the run waited";
    EXPECT_EQ(watcher.Changes().back().stage, BuiltIn(40045));
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(FolderHeldText(copies, ERROR_CANCELLED)),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(copies), before);
}

// Once the run waited for a few seconds the window said so; the run then rotates.
TEST_F(BackupFolderLock, LockHeldByAnotherProcessForFourSecondsIsWaitedForAndTheRunRotates) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string command = "\"" + BesideExecutable("hold_lock.exe") + "\" \"" + Lock() + "\" 4000 QuillvaneTestLockHeld";
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, "QuillvaneTestLockHeld");
    ASSERT_NE(held, nullptr);
    PROCESS_INFORMATION holder{};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder));
    ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0) << "the other process never held the lock";
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    DWORD start = GetTickCount();
    Save();
    DWORD took = GetTickCount() - start;
    WaitForSingleObject(holder.hProcess, 30000);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    CloseHandle(held);
    EXPECT_GE(took, 3000u) << "the run did not wait for the other process";
    ASSERT_FALSE(watcher.Changes().empty()) << "no progress window while the run waited";
    EXPECT_EQ(watcher.Changes().front().stage, BuiltIn(40045));
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    EXPECT_EQ(ReadFolder(copies), Rotated());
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
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(WithReason(LockInTheWayText(Lock()), ERROR_ACCESS_DENIED)),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    FolderContent expected = before;
    expected["~qvlock.tmp"] = "(folder)";
    EXPECT_EQ(ReadFolder(copies), expected);
    RemoveDirectoryA(Lock().c_str());
}

}  // namespace
