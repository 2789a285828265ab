#include "backup/NewGeneration.h"

#include <algorithm>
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
    // Without the lock the temporary copy there may be another run's.
    if (committed_ || !lock_.Held()) return;
    try {
        DeleteOwnFile(files_, temporary_);
    } catch (...) {
        // The next run's copy replaces it.
    }
}

bool NewGeneration::Make(const char* databasePath) {
    try {
        committed_ = TakeLock() && LookForLeftovers() && MakeCopy(databasePath) && MakeRoom() && PutInPlace();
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

// Folders and whatever else is no file are left out, as they are no copies.
bool NewGeneration::FindFiles(const std::string& pattern, std::vector<FoundFile>& found) {
    if (!files_.Find(pattern.c_str(), found)) return false;
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const FoundFile& file) { return file.attributes & FILE_ATTRIBUTE_DIRECTORY; }),
                found.end());
    return true;
}

bool NewGeneration::LookForLeftovers() {
    std::vector<FoundFile> found;
    if (!FindFiles(names_.OwnNames(), found)) return false;
    for (const FoundFile& file : found)
        if (names_.Read(file.name).kind == CopyNames::SetAsideName) leftovers_ = true;
    // Names too long for a path cannot be there.
    if (names_.FormerSetAside().size() >= MAX_PATH) return true;
    if (!FindFiles(names_.FormerNames(), found)) return false;
    for (const FoundFile& file : found) {
        CopyNames::Kind kind = names_.Read(file.name).kind;
        if (kind == CopyNames::FormerSetAsideName) leftovers_ = true;
        // Never a copy on the list: an unfinished one, or one its run never put in place.
        if (kind == CopyNames::FormerTemporaryName) DeleteOwnFile(files_, names_.FormerTemporary());
    }
    return true;
}

// The copy replaces an unfinished one of a killed run, unless that one is
// read-only: then it goes first and the copy is tried once more.  Its data is
// on the disk before any name changes, so that no power cut leaves the
// generations rotated and generation 0 empty or torn.
bool NewGeneration::MakeCopy(const char* databasePath) {
    bool copied = CopyWritable(files_, databasePath, temporary_) ||
                  (DeleteOwnFile(files_, temporary_) && CopyWritable(files_, databasePath, temporary_));
    return copied && files_.Flush(temporary_.c_str());
}

// A folder with nothing left over is taken for full until a move finds a
// generation missing; the list is then read from the folder, once, and the
// renames go on from there.  Every rename made keeps the list as it was, so
// the renames planned from the folder's list start where those stopped.
bool NewGeneration::MakeRoom() {
    bool listed = leftovers_;
    if (listed) {
        if (!ListFolder()) return false;
    } else {
        list_ = FullList(names_, kept_);
    }
    for (;;) {
        std::vector<Rename> renames = RotationRenames(list_, names_, kept_);
        done_.reserve(done_.size() + renames.size());
        bool gap = false;
        for (const Rename& rename : renames) {
            FileResult moved = files_.Move(rename.from.c_str(), rename.to.c_str());
            if (moved) {
                done_.push_back(rename);
                continue;
            }
            gap = !listed && moved.FailedWith(ERROR_FILE_NOT_FOUND);
            if (!gap) {
                failed_ = rename.from;
                return false;
            }
            break;
        }
        if (!gap) return true;
        listed = true;
        if (!ListFolder()) return false;
    }
}

// The temporary copy is there, so a listing without it is not the folder's.
bool NewGeneration::ListFolder() {
    std::vector<FoundFile> found;
    if (!FindFiles(names_.AllNames(), found)) return false;
    bool hasTemporary = false;
    for (const FoundFile& file : found)
        if (names_.Read(file.name).kind == CopyNames::TemporaryName) hasTemporary = true;
    if (!hasTemporary) return false;
    list_ = ListCopies(found, names_, kept_);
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
