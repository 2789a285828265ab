#include "backup/FolderLock.h"

#include <utility>

const char FolderLockName[] = "~qvlock.tmp";

FolderLock::FolderLock(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

FolderLock::~FolderLock() {
    if (!Held()) return;
    try {
        files_.CloseLock(lock_);
    } catch (...) {
        // Closing ends the lock whatever the call says, and so does the process's end.
    }
}

bool FolderLock::Take() {
    for (int tries = 1;; ++tries) {
        lock_ = files_.OpenLock(path_.c_str());
        if (Held()) return true;
        if (GetLastError() != ERROR_SHARING_VIOLATION || tries == FolderLockTries) return false;
        files_.Pause(FolderLockPauseMs);
    }
}
