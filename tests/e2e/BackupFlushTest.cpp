// SPDX-License-Identifier: GPL-2.0-or-later
// The new copy's data is on the disk before the copy is named generation 0:
// the file-system calls of a run, as the DLL imports them, show the temporary
// copy flushed before the move that names it, and a flush that fails is a
// failed copy.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testhost/FileSystemFaults.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";

class BackupFileCalls : public BackupOfThreeGenerations {
protected:
    void SetUp() override {
        BackupOfThreeGenerations::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
        faults = std::make_unique<FileSystemFaults>(loader.Module());
    }

    void TearDown() override {
        // The hooks patch the DLL's import table: undone before the unload.
        faults.reset();
        BackupFixture::TearDown();
    }

    // The calls of the last run in order, the plug-in's own files named by
    // what follows the database's name in them.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (size_t n = 0; n < faults->Calls().size(); ++n) {
            std::string call = faults->Calls()[n];
            const std::vector<std::string>& paths = faults->Paths()[n];
            for (size_t p = 0; p < paths.size(); ++p) call += (p == 0 ? " " : " -> ") + Named(paths[p]);
            calls.push_back(call);
        }
        return calls;
    }

    std::string Named(const std::string& path) const {
        std::string root = copies + "\\Backup_of_Passwords.kdb";
        if (path == databasePath) return "database";
        return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
    }

    std::unique_ptr<FileSystemFaults> faults;
};

TEST_F(BackupFileCalls, TemporaryCopyIsFlushedBeforeTheMoveThatNamesIt) {
    Save();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CreateFileA " + copies + "\\~qvlock.tmp",
                                                 "FindFirstFileA *",
                                                 "FindNextFileA *",
                                                 "FindNextFileA *",
                                                 "FindNextFileA *",
                                                 "FindClose *",
                                                 "CopyFileExA database -> ~",
                                                 "GetFileAttributesA ~",
                                                 "CreateFileA ~",
                                                 "FlushFileBuffers ~",
                                                 "CloseHandle ~",
                                                 "MoveFileA -2 -> ~2",
                                                 "MoveFileA -1 -> -2",
                                                 "MoveFileA -0 -> -1",
                                                 "MoveFileExA ~ -> -0",
                                                 "DeleteFileA ~2",
                                                 "CloseHandle " + copies + "\\~qvlock.tmp"}));
    EXPECT_EQ(ReadFile(copies + "\\" + Stem + "0"), ReadFile(databasePath));
}

TEST_F(BackupFileCalls, FailedFlushLeavesEveryGenerationAndReportsTheFailedCopy) {
    BackUpNow();
    const std::vector<std::string>& calls = faults->Calls();
    auto flush = std::find(calls.begin(), calls.end(), "FlushFileBuffers");
    ASSERT_NE(flush, calls.end()) << "a fault-free run flushed nothing";
    int flushNumber = static_cast<int>(flush - calls.begin()) + 1;
    WriteGenerations(copies, Stem, 3);
    ASSERT_EQ(ReadFolder(copies), before);
    ClearEvents();
    faults->ClearCalls();

    faults->FailCall(flushNumber, ERROR_DISK_FULL);
    BackUpNow();
    ASSERT_GE(faults->Calls().size(), static_cast<size_t>(flushNumber));
    EXPECT_EQ(faults->Calls()[flushNumber - 1], "FlushFileBuffers");
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(copies + "\\" + Stem + "0", ERROR_DISK_FULL,
                                                                               copies + "\\Backup_of_Passwords.kdb~")),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(copies), before);
}

// A virus scanner or an indexer opens a fresh file at once, sharing it for
// reading, writing and deleting: the flush and the rename still go through.
TEST_F(BackupFileCalls, FreshCopyHeldOpenByAScannerIsStillBackedUp) {
    HANDLE scanner = INVALID_HANDLE_VALUE;
    faults->OnCopied([&](const std::string& target) {
        scanner = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    });
    Save();
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE) << "the scanner found no fresh copy to open";
    CloseHandle(scanner);
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{Stem + "0", ReadFile(databasePath)},
                                                 {Stem + "1", before[Stem + "0"]},
                                                 {Stem + "2", before[Stem + "1"]}}));
}

}  // namespace
