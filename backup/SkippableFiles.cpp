// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/SkippableFiles.h"

#include <algorithm>

namespace {

const FileResult Cancelled = FileResult::Failed(ERROR_CANCELLED);

}  // namespace

bool SkippableFiles::TakesBackMove(const char* from, const char* to) const {
    return std::find(moves_.begin(), moves_.end(), std::make_pair(std::string(to), std::string(from))) !=
           moves_.end();
}

bool SkippableFiles::IsOwnCopy(const char* path) const {
    return std::find(copies_.begin(), copies_.end(), path) != copies_.end();
}

// A wait for the lock stays a wait until the lock is held.
void SkippableFiles::Begin(WorkStage stage) {
    if (stage_ != WorkStage::Waiting || stage != WorkStage::Opening) stage_ = stage;
}

FileResult SkippableFiles::Noted(const char* call, const char* path, FileResult result) {
    if (!result) {
        failure_ = {result.Error(), path};
        failedCall_ = call;
    } else if (failedCall_ == call && failure_.path == path) {
        failure_ = FileFailure();
        failedCall_.clear();
    }
    return result;
}

// A copy creates its target, so a file not found is the one copied from.
FileResult SkippableFiles::Copy(const char* from, const char* to) {
    if (Skipped()) return Noted("Copy", to, Cancelled);
    Begin(WorkStage::Copying);
    copied_ = 0;
    total_ = 0;
    FileResult copied = files_.CopyWithProgress(from, to, *this);
    if (copied) copies_.push_back(to);
    return Noted("Copy", copied.FailedWith(ERROR_FILE_NOT_FOUND) ? from : to, copied);
}

bool SkippableFiles::Copied(ULONGLONG done, ULONGLONG total) {
    copied_ = done;
    total_ = total;
    return !Skipped();
}

FileResult SkippableFiles::Attributes(const char* path, DWORD& attributes) {
    if (Skipped() && !IsOwnCopy(path)) return Noted("Attributes", path, Cancelled);
    return Noted("Attributes", path, files_.Attributes(path, attributes));
}

FileResult SkippableFiles::SetAttributes(const char* path, DWORD attributes) {
    if (Skipped() && !IsOwnCopy(path)) return Noted("SetAttributes", path, Cancelled);
    return Noted("SetAttributes", path, files_.SetAttributes(path, attributes));
}

// A rename back is the undo's, and its outcome is no step of the work.
FileResult SkippableFiles::Move(const char* from, const char* to) {
    if (TakesBackMove(from, to)) return files_.Move(from, to);
    if (Skipped()) return Noted("Move", from, Cancelled);
    Begin(WorkStage::Moving);
    FileResult moved = files_.Move(from, to);
    if (moved) moves_.emplace_back(from, to);
    return Noted("Move", from, moved);
}

FileResult SkippableFiles::MoveEx(const char* from, const char* to, DWORD flags) {
    if (Skipped()) return Noted("MoveEx", from, Cancelled);
    Begin(WorkStage::Moving);
    FileResult moved = files_.MoveEx(from, to, flags);
    if (moved && IsOwnCopy(from) && !PlacedBeforeTheSkip() && !(flags & MOVEFILE_REPLACE_EXISTING) &&
        files_.Move(to, from))
        return Noted("MoveEx", from, Cancelled);
    return Noted("MoveEx", from, moved);
}

bool SkippableFiles::PlacedBeforeTheSkip() {
    State working = State::Working;
    return state_.compare_exchange_strong(working, State::Placed) || working == State::Placed;
}

bool SkippableFiles::Skip() {
    State working = State::Working;
    return state_.compare_exchange_strong(working, State::Skipped) || working == State::Skipped;
}

// A file that is not there to delete is no failure of the work.
FileResult SkippableFiles::Delete(const char* path) {
    if (Skipped() && !IsOwnCopy(path)) return Noted("Delete", path, Cancelled);
    FileResult deleted = files_.Delete(path);
    return deleted.FailedWith(ERROR_FILE_NOT_FOUND) ? deleted : Noted("Delete", path, deleted);
}

FileResult SkippableFiles::Flush(const char* path) {
    if (Skipped()) return Noted("Flush", path, Cancelled);
    Begin(WorkStage::Flushing);
    return Noted("Flush", path, files_.Flush(path));
}

FileResult SkippableFiles::Find(const char* pattern, std::vector<FoundFile>& found) {
    if (Skipped()) return Noted("Find", pattern, Cancelled);
    Begin(WorkStage::Opening);
    return Noted("Find", pattern, files_.Find(pattern, found));
}

// The lock's own handle is the real file system's, so it closes there.
FileResult SkippableFiles::OpenLock(const char* path, UniqueFile& lock) {
    if (Skipped()) return Noted("OpenLock", path, Cancelled);
    FileResult opened = files_.OpenLock(path, lock);
    if (opened) stage_ = WorkStage::Opening;
    return Noted("OpenLock", path, opened);
}

FileResult SkippableFiles::CreateMarker(const char* path, UniqueFile& marker) {
    if (Skipped()) return Noted("CreateMarker", path, Cancelled);
    return Noted("CreateMarker", path, files_.CreateMarker(path, marker));
}

FileResult SkippableFiles::CreateFolder(const char* path) {
    if (Skipped()) return Noted("CreateFolder", path, Cancelled);
    return Noted("CreateFolder", path, files_.CreateFolder(path));
}

FileResult SkippableFiles::ReadFileId(const char* path, FileId& id) {
    if (Skipped()) return Noted("ReadFileId", path, Cancelled);
    return Noted("ReadFileId", path, files_.ReadFileId(path, id));
}

FileResult SkippableFiles::ResolvePath(const char* path, std::string& resolved) {
    if (Skipped()) return Noted("ResolvePath", path, Cancelled);
    return Noted("ResolvePath", path, files_.ResolvePath(path, resolved));
}

void SkippableFiles::Pause(DWORD milliseconds) {
    if (Skipped()) return;
    stage_ = WorkStage::Waiting;
    files_.Pause(milliseconds);
}

// Never called: every file this one hands out is the real file system's.
FileResult SkippableFiles::Close(HANDLE) {
    return FileResult::Failed(ERROR_INVALID_HANDLE);
}
