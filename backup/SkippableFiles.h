// SPDX-License-Identifier: GPL-2.0-or-later
// The file system a destination's worker goes through (see FileWorker.h):
// every call is handed on to the real one, and tells what is being done and
// how far the copy has come.  Once the destination is skipped, only the calls
// that take back this work's own steps still reach the folder (a rename back
// of a rename it made, the removal of a copy it wrote); every other call
// fails with ERROR_CANCELLED untouched, a copy under way stops at its next
// part, and a pause between tries at a lock returns at once.  So a skipped
// rotation is undone as a failing one is, whatever call it was in.
//
// The rename that puts the work's own copy in place decides: a Skip before
// it ends the destination unbacked-up (a rename that the Skip overtook is
// turned back as it returns), a Skip after it comes too late, and the
// destination is backed up.  Only a rename that replaced generation 0 (keep
// count 1) cannot be turned back, and stays.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "files/FileSystem.h"

enum class WorkStage { Opening, Waiting, Copying, Flushing, Moving };

// The call that failed last in the work, and the file it was about; a later
// success of the same call on the same file takes it back, as the work then
// got past it.
struct FileFailure {
    DWORD error = ERROR_SUCCESS;
    std::string path;
};

class SkippableFiles final : public FileSystem, private CopyProgress {
public:
    explicit SkippableFiles(FileSystem& files) : files_(files) {}

    // Any thread.  False when the Skip came too late: the copy is in place.
    bool Skip();
    bool Skipped() const { return state_ == State::Skipped; }
    WorkStage Stage() const { return stage_; }
    ULONGLONG CopiedBytes() const { return copied_; }
    ULONGLONG BytesToCopy() const { return total_; }

    // The worker's, read once the work is over.
    const FileFailure& LastFailure() const { return failure_; }

    FileResult Copy(const char* from, const char* to) override;
    FileResult Attributes(const char* path, DWORD& attributes) override;
    FileResult SetAttributes(const char* path, DWORD attributes) override;
    FileResult Move(const char* from, const char* to) override;
    FileResult MoveEx(const char* from, const char* to, DWORD flags) override;
    FileResult Delete(const char* path) override;
    FileResult Flush(const char* path) override;
    FileResult Find(const char* pattern, std::vector<FoundFile>& found) override;
    FileResult OpenLock(const char* path, UniqueFile& lock) override;
    FileResult CreateMarker(const char* path, UniqueFile& marker) override;
    FileResult CreateFolder(const char* path) override;
    FileResult ReadFileId(const char* path, FileId& id) override;
    FileResult ResolvePath(const char* path, std::string& resolved) override;
    void Pause(DWORD milliseconds) override;

private:
    bool Copied(ULONGLONG done, ULONGLONG total) override;
    FileResult Close(HANDLE handle) override;

    // From Working to Skipped (by the UI thread) or to Placed (by the worker), once.
    enum class State { Working, Skipped, Placed };

    bool TakesBackMove(const char* from, const char* to) const;
    bool IsOwnCopy(const char* path) const;
    // Marks the copy as in place, unless a Skip came first.
    bool PlacedBeforeTheSkip();
    void Begin(WorkStage stage);
    // Notes the outcome of a call that the work went forward with.
    FileResult Noted(const char* call, const char* path, FileResult result);

    FileSystem& files_;
    std::atomic<State> state_{State::Working};
    std::atomic<WorkStage> stage_{WorkStage::Opening};
    std::atomic<ULONGLONG> copied_{0};
    std::atomic<ULONGLONG> total_{0};
    // The worker's alone.
    std::vector<std::pair<std::string, std::string>> moves_;
    std::vector<std::string> copies_;
    FileFailure failure_;
    std::string failedCall_;
};
