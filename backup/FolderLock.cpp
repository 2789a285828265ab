#include "backup/FolderLock.h"

#include <utility>

const char FolderLockName[] = "~qvlock.tmp";

FolderLock::FolderLock(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

FileResult FolderLock::Take() {
    for (int tries = 1;; ++tries) {
        FileResult opened = files_.OpenLock(path_.c_str(), lock_);
        if (!opened.FailedWith(ERROR_SHARING_VIOLATION) || tries == FolderLockTries) return opened;
        files_.Pause(FolderLockPauseMs);
    }
}
