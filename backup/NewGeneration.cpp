// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/NewGeneration.h"

#include <utility>

#include "backup/OwnFiles.h"

NewGeneration::NewGeneration(FileSystem& files, std::string baseName, int keepCount)
    : files_(files),
      names_(std::move(baseName)),
      lock_(files_, names_.InFolder(FolderLockName)),
      kept_(KeptGenerations(keepCount)),
      temporary_(names_.Temporary()),
      generationZero_(names_.Generation(0)) {}

NewGeneration::~NewGeneration() {
    // Without the lock the temporary copy there may be another run's; before
    // the copy, what bears its name is none of this run's.
    if (committed_ || !lock_.Held() || !copying_) return;
    try {
        DeleteOwnFile(files_, temporary_);
    } catch (...) {
        // The next run's copy replaces it.
    }
}

bool NewGeneration::Make(const char* databasePath) {
    try {
        committed_ = TakeLock() && ListFolder() && MakeCopy(databasePath) && MakeRoom() && PutInPlace();
    } catch (...) {
        committed_ = false;
    }
    if (!committed_) {
        Undo();
        if (failed_.empty()) failed_ = generationZero_;
        return false;
    }
    try {
        DropWhatGoes();
    } catch (...) {
        // What stays is beyond the keep count, and the next good run drops it.
    }
    return true;
}

// A lock that another run held all along, or something in the lock's way, is
// named; a folder that takes no lock fails as its copy would.
bool NewGeneration::TakeLock() {
    FileResult taken = lock_.Take();
    if (taken.FailedWith(ERROR_SHARING_VIOLATION) || lock_.InTheWay()) failed_ = lock_.Path();
    return static_cast<bool>(taken);
}

// The copy replaces an unfinished one of a killed run, unless that one is
// read-only: then it goes first and the copy is tried once more.  Its data is
// on the disk before any name changes, so that no power cut leaves the
// generations rotated and generation 0 empty or torn.
bool NewGeneration::MakeCopy(const char* databasePath) {
    copying_ = true;
    bool copied = CopyWritable(files_, databasePath, temporary_) ||
                  (DeleteOwnFile(files_, temporary_) && CopyWritable(files_, databasePath, temporary_));
    return copied && files_.Flush(temporary_.c_str());
}

// The folder's names are read once, before anything changes: what is in the
// way fails the destination untouched, and what a former version never
// finished goes.  A listing that missed a copy costs nothing: a rename into
// its name fails, and a copy the list does not hold is never deleted.
bool NewGeneration::ListFolder() {
    std::vector<FoundFile> found;
    if (!files_.Find(names_.AllNames().c_str(), found)) return false;
    FolderReading reading = ReadFolder(found, names_, kept_);
    if (!reading.inTheWay.empty()) {
        failed_ = reading.inTheWay;
        return false;
    }
    for (const std::string& unfinished : reading.unfinished) DeleteOwnFile(files_, unfinished);
    list_ = std::move(reading.list);
    return true;
}

bool NewGeneration::MakeRoom() {
    std::vector<Rename> renames = RotationRenames(list_, names_, kept_);
    done_.reserve(renames.size());
    for (const Rename& rename : renames) {
        if (!files_.Move(rename.from.c_str(), rename.to.c_str())) {
            failed_ = rename.from;
            return false;
        }
        done_.push_back(rename);
    }
    return true;
}

// The last rename first; where one cannot be undone the folder stays as it
// was after the renames before it, which is the same list.
void NewGeneration::Undo() {
    try {
        while (!done_.empty()) {
            const Rename& rename = done_.back();
            if (!files_.Move(rename.to.c_str(), rename.from.c_str())) return;
            done_.pop_back();
        }
    } catch (...) {
        // Stopped as a failing rename stops it.
    }
}

bool NewGeneration::PutInPlace() {
    return MoveOwnFile(files_, temporary_, generationZero_, kept_ == 1);
}

void NewGeneration::DropWhatGoes() {
    for (const std::string& copy : DroppedCopies(list_, names_, kept_)) DeleteOwnFile(files_, copy);
}
