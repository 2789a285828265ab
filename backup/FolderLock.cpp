// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/FolderLock.h"

#include <utility>

const char FolderLockName[] = "~qvlock.tmp";

FolderLock::FolderLock(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

FileResult FolderLock::Take() {
    for (int tries = 1;; ++tries) {
        FileResult opened = Open();
        if (!opened.FailedWith(ERROR_SHARING_VIOLATION) || tries == FolderLockTries) return opened;
        files_.Pause(FolderLockPauseMs);
    }
}

FileResult FolderLock::Open() {
    inTheWay_ = false;
    FileResult opened = files_.OpenLock(path_.c_str(), lock_);
    return opened.FailedWith(ERROR_ACCESS_DENIED) ? TakeOver(opened) : opened;
}

// Refused access: a read-only leftover is made an ordinary file and opened
// again.  Nothing at the name means the folder itself refuses.
FileResult FolderLock::TakeOver(const FileResult& refused) {
    constexpr DWORD Clearable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD attributes = 0;
    if (!files_.Attributes(path_.c_str(), attributes)) return refused;
    inTheWay_ = true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & Clearable)) return refused;
    FileResult cleared = files_.SetAttributes(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!cleared) return cleared;
    FileResult opened = files_.OpenLock(path_.c_str(), lock_);
    inTheWay_ = !opened && !opened.FailedWith(ERROR_SHARING_VIOLATION);
    return opened;
}
