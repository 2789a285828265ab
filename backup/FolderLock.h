// SPDX-License-Identifier: GPL-2.0-or-later
// One run at a time in a folder of copies, from this process or another: a
// run holds the folder's lock file from its first look into the folder to
// its last rename or delete.  The file is opened with no sharing and deleted
// when it is closed, so Windows (or a file server, when the client's session
// drops) removes it when a run's process ends, however it ends; one left
// behind by some other route is taken over by the next run, also when it is
// read-only, hidden or system (copied along with a folder from a CD, say):
// its attributes are cleared first.  A folder at the lock's name, or a file
// there that still cannot be opened, is in the way, and fails the run.
#pragma once

#include <windows.h>

#include <string>

#include "files/FileSystem.h"

// The lock file's name in every folder of copies.  It ends in neither "-" and
// digits nor "~" and digits, so it is no copy's name for any base name, and
// it has at most eleven characters, so it fits into every folder that
// Windows lets a program create (MAX_PATH less room for an 8.3 name).
extern const char FolderLockName[];

// A lock that another run holds is tried again every few tens of
// milliseconds, for up to ten minutes: a run works on a thread of its own,
// and its progress window says that it waits and lets the user skip the wait.
constexpr DWORD FolderLockPauseMs = 30;
constexpr int FolderLockTries = 20000;

class FolderLock {
public:
    // `path`: FolderLockName in the folder of the copies.
    FolderLock(FileSystem& files, std::string path);

    // Succeeds once the lock is held.  Fails with ERROR_SHARING_VIOLATION
    // when another run held it all the time of the tries, or with the error
    // that kept it from being opened at all.
    FileResult Take();
    bool Held() const { return lock_.IsOpen(); }
    // After a failed Take: something at the lock's name that cannot be the lock.
    bool InTheWay() const { return inTheWay_; }
    const std::string& Path() const { return path_; }

private:
    FileResult Open();
    FileResult TakeOver(const FileResult& refused);

    FileSystem& files_;
    const std::string path_;
    // Closed with the lock, whatever the closing call says.
    UniqueFile lock_;
    bool inTheWay_ = false;
};
