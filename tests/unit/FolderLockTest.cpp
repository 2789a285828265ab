// SPDX-License-Identifier: GPL-2.0-or-later
// The folder's lock around a destination's run, on a folder in memory: a lock
// another run holds is waited for a few seconds and then fails the run with
// nothing touched, a lock file left behind is taken over, and the lock's name
// is no copy's name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backup/CopyNames.h"
#include "backup/FolderLock.h"
#include "backup/NewGeneration.h"
#include "tests/oracle/CopyOracle.h"
#include "tests/unit/MemoryFolder.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";
const std::string Base = std::string(MemoryFolder::Folder) + "\\" + Stem;
const std::string LockPath = std::string(MemoryFolder::Folder) + "\\" + FolderLockName;
const char Database[] = "C:\\Data\\Passwords.kdb";
constexpr int KeepCount = 3;
constexpr int NewAge = -1;

// Three generations, and what a stopped run left: its temporary copy and a
// copy it set aside.
FolderFiles StartingFolder() {
    return {{Stem + "0", CopyOfAge(0)},
            {Stem + "1", CopyOfAge(1)},
            {"Backup_of_Passwords.kdb~1", CopyOfAge(2)},
            {"Backup_of_Passwords.kdb~", "an unfinished copy"}};
}

class FolderLockRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Put(StartingFolder());
        folder.PutFile(Database, CopyOfAge(NewAge), 2000000);
        folder.Arm(MemoryFolder::Fault::None, 0);
    }

    // The other run's lock, as another process would hold it.
    void HoldTheLock() {
        ASSERT_TRUE(folder.OpenLock(LockPath.c_str(), other));
        folder.Arm(MemoryFolder::Fault::None, 0);
    }

    FolderFiles WithTheLock(FolderFiles files) const {
        files[FolderLockName] = "";
        return files;
    }

    MemoryFolder folder;
    UniqueFile other;
};

TEST_F(FolderLockRun, RunWaitsForALockHeldByAnotherRunAndGoesOnOnceItIsFree) {
    HoldTheLock();
    int pauses = 0;
    folder.onPause = [&] {
        if (++pauses == 5) other.Close();
    };
    CopyOracle oracle(Stem, KeepCount, StartingFolder());
    bool made = false;
    {
        NewGeneration generation(folder, Base, KeepCount);
        made = generation.Make(Database);
        EXPECT_TRUE(folder.Files().count(FolderLockName)) << "the lock went before the run's last call";
    }
    EXPECT_EQ(pauses, 5);
    EXPECT_EQ(folder.CallsWithoutALock(), 0);
    for (const std::string& problem : oracle.AfterCompletedRun(folder.Files(), NewAge, made)) ADD_FAILURE() << problem;
}

TEST_F(FolderLockRun, LockHeldAllAlongFailsTheRunNamingTheLockAfterTenMinutesAndTouchesNothing) {
    HoldTheLock();
    {
        NewGeneration generation(folder, Base, KeepCount);
        EXPECT_FALSE(generation.Make(Database));
        EXPECT_EQ(generation.FailedFile(), LockPath);
    }
    EXPECT_GE(folder.Paused(), 590000u) << "gave up before ten minutes";
    EXPECT_LE(folder.Paused(), 610000u) << "waited longer than ten minutes";
    EXPECT_EQ(folder.Files(), WithTheLock(StartingFolder())) << Describe(folder.Files());
}

TEST_F(FolderLockRun, LockFileLeftBehindIsTakenOverAndGoesWithTheRun) {
    folder.PutFile(LockPath, "", 0);
    CopyOracle oracle(Stem, KeepCount, StartingFolder());
    EXPECT_TRUE(BackUpInto(folder, KeepCount, NewAge));
    EXPECT_EQ(folder.Paused(), 0u);
    for (const std::string& problem : oracle.AfterCompletedRun(folder.Files(), NewAge, true)) ADD_FAILURE() << problem;
}

// Copied along from a CD or a backup tool, a leftover can carry any of these.
TEST_F(FolderLockRun, LockFileLeftBehindReadOnlyHiddenOrSystemIsTakenOverAndGoesWithTheRun) {
    const DWORD attributeCases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    for (DWORD attributes : attributeCases) {
        SCOPED_TRACE("a leftover lock with the attributes " + std::to_string(attributes));
        folder.Put(StartingFolder());
        folder.PutFile(LockPath, "", 0);
        ASSERT_TRUE(folder.SetAttributes(LockPath.c_str(), attributes));
        folder.Arm(MemoryFolder::Fault::None, 0);
        CopyOracle oracle(Stem, KeepCount, StartingFolder());
        bool made = false;
        {
            NewGeneration generation(folder, Base, KeepCount);
            made = generation.Make(Database);
            EXPECT_FALSE(generation.LockInTheWay());
        }
        EXPECT_TRUE(made);
        EXPECT_EQ(folder.CallsWithoutALock(), 0);
        for (const std::string& problem : oracle.AfterCompletedRun(folder.Files(), NewAge, made))
            ADD_FAILURE() << problem;
        EXPECT_FALSE(folder.Files().count(FolderLockName)) << "the taken-over lock stayed";
    }
}

// Call 1 opens the lock and is refused, 2 reads its attributes, 3 clears
// them, 4 opens it again.
TEST_F(FolderLockRun, ReadOnlyLockFileThatCannotBeTakenOverFailsTheRunNamingTheLockAndTouchesNothing) {
    for (int failing : {3, 4}) {
        SCOPED_TRACE("call " + std::to_string(failing) + " failing");
        folder.PutFile(LockPath, "", 0);
        ASSERT_TRUE(folder.SetAttributes(LockPath.c_str(), FILE_ATTRIBUTE_READONLY));
        folder.Arm(MemoryFolder::Fault::Fail, failing, ERROR_ACCESS_DENIED);
        {
            NewGeneration generation(folder, Base, KeepCount);
            EXPECT_FALSE(generation.Make(Database));
            EXPECT_EQ(generation.FailedFile(), LockPath);
            EXPECT_TRUE(generation.LockInTheWay());
        }
        EXPECT_EQ(folder.Paused(), 0u);
        FolderFiles files = folder.Files();
        files.erase(FolderLockName);
        EXPECT_EQ(files, StartingFolder()) << Describe(folder.Files());
        ASSERT_TRUE(folder.SetAttributes(LockPath.c_str(), FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(folder.Delete(LockPath.c_str()));
    }
}

// Only a lock someone holds is waited for; a folder where none can be made
// fails at once, as its copy would, and the box names generation 0.
TEST_F(FolderLockRun, FolderThatTakesNoLockFailsAtOnceNamingGenerationZeroAndTouchesNothing) {
    for (DWORD error : {ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_WRITE_PROTECT}) {
        SCOPED_TRACE("the lock failing with error " + std::to_string(error));
        folder.Arm(MemoryFolder::Fault::Fail, 1, error);
        {
            NewGeneration generation(folder, Base, KeepCount);
            EXPECT_FALSE(generation.Make(Database));
            EXPECT_EQ(generation.FailedFile(), Base + "0");
            EXPECT_FALSE(generation.LockInTheWay());
        }
        // A refused lock is looked for once more, as a leftover in the way; none is there.
        EXPECT_EQ(folder.Calls(), error == ERROR_ACCESS_DENIED ? 2 : 1);
        EXPECT_EQ(folder.Paused(), 0u);
        EXPECT_EQ(folder.Files(), StartingFolder()) << Describe(folder.Files());
    }
}

TEST(FolderLockName, IsNoCopyNameOfAnyBaseAndFitsBesideEveryFolderWindowsCreates) {
    EXPECT_LE(strlen(FolderLockName), 11u);
    for (const char* base : {"C:\\B\\Backup_of_Passwords.kdb-", "C:\\B\\~qvlock.tmp-", "C:\\B\\~qvlock-",
                             "C:\\B\\~qvlock.tm-", "C:\\B\\~-", "C:\\B\\~qvlock.tmp~-", "C:\\B\\-"}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(CopyNames(base).Read(FolderLockName).kind, CopyNames::OtherName);
    }
}

}  // namespace
