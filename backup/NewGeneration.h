// SPDX-License-Identifier: GPL-2.0-or-later
// The new copy's way into generation 0 of one destination.
//
// The copy is written under a temporary name beside the generations and
// flushed to the disk; only then do the copies of the destination's list make
// room (see Rotation.h), and the complete copy is renamed to generation 0.
// Until that rename nothing is deleted, so a failure at any step, or an
// exception, undoes the renames made and leaves every copy that was there,
// on the list in its place; and a run stopped at any step leaves the list as
// it was, with the new copy at its head or not at all.  The copies beyond the
// keep count are deleted after the rename; one that stays is dropped by the
// next good run.
//
// The run holds the folder's lock (see FolderLock.h) from before its first
// look into the folder until the temporary copy is removed; a lock that is
// not free in time fails the run before it touches anything.
//
// The run lists the folder's names once, before it makes its copy, and
// plans every rename from that list: there is one way through a folder,
// full or with gaps, with or without what a stopped run left.
#pragma once

#include <string>
#include <vector>

#include "backup/CopyList.h"
#include "backup/CopyNames.h"
#include "backup/FolderLock.h"
#include "backup/Rotation.h"
#include "files/FileSystem.h"

class NewGeneration {
public:
    NewGeneration(FileSystem& files, std::string baseName, int keepCount);
    NewGeneration(const NewGeneration&) = delete;
    NewGeneration& operator=(const NewGeneration&) = delete;
    // Removes the temporary copy unless it became generation 0.
    ~NewGeneration();

    // True when the database is generation 0.
    bool Make(const char* databasePath);
    // After a failure: the file that the failing step was about.
    const std::string& FailedFile() const { return failed_; }
    // After a failure: whether it was something at the lock's name that could not be the lock.
    bool LockInTheWay() const { return lock_.InTheWay(); }

private:
    bool TakeLock();
    bool ListFolder();
    bool MakeCopy(const char* databasePath);
    bool MakeRoom();
    void Undo();
    bool PutInPlace();
    void DropWhatGoes();

    FileSystem& files_;
    CopyNames names_;
    // Closed after everything else the run does in the folder.
    FolderLock lock_;
    int kept_;
    const std::string temporary_;
    const std::string generationZero_;
    std::vector<ListedCopy> list_;
    std::vector<Rename> done_;
    std::string failed_;
    bool copying_ = false;
    bool committed_ = false;
};
