#include "backup/NewGeneration.h"

#include <windows.h>

#include <utility>

#include "backup/OwnFiles.h"
#include "backup/Rotation.h"

namespace {

// Names beside the generations while a new copy is on its way.  Generation
// names end in a digit and these never do, so neither is ever taken for one.
const char NewCopySuffix[] = "new.quillvane-tmp";
const char SetAsideSuffix[] = "old.quillvane-tmp";

bool NameTaken(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

}  // namespace

NewGeneration::NewGeneration(std::string baseName, int keepCount)
    : baseName_(std::move(baseName)),
      keepCount_(keepCount),
      temporary_(baseName_ + NewCopySuffix),
      setAside_(baseName_ + SetAsideSuffix) {
    int kept = KeptGenerations(keepCount);
    if (kept > 1) oldest_ = GenerationName(baseName_.c_str(), kept - 1);
}

NewGeneration::~NewGeneration() {
    if (!committed_) DeleteOwnFile(temporary_);
}

// The copy replaces an unfinished one of a killed run, unless that one is
// read-only: then it goes first and the copy is tried once more.
bool NewGeneration::MakeCopy(const char* databasePath) {
    if (CopyWritable(databasePath, temporary_)) return true;
    if (DeleteOwnFile(temporary_) && CopyWritable(databasePath, temporary_)) return true;
    ClearLeftovers();
    return false;
}

bool NewGeneration::Commit(const std::string& generationZero) {
    if (oldest_.empty()) return committed_ = MoveOwnFile(temporary_, generationZero, true);
    if (!SetOldestAside()) return false;
    int stopped = ShiftGenerations(keepCount_, baseName_.c_str());
    // A generation 0 still there could not move on and must not be replaced.
    committed_ = stopped == AllShifted && MoveOwnFile(temporary_, generationZero, false);
    if (committed_) {
        DeleteOwnFile(setAside_);
    } else {
        UndoRotation(keepCount_, baseName_.c_str(), stopped);
        MoveFileA(setAside_.c_str(), oldest_.c_str());
    }
    return committed_;
}

// A set-aside copy still there is a killed run's: with the oldest name taken
// it was to be dropped, and with the oldest name free it still stands for the
// oldest generation and stays set aside.
bool NewGeneration::SetOldestAside() {
    if (MoveFileA(oldest_.c_str(), setAside_.c_str())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    return NameTaken(error) && DeleteOwnFile(setAside_) && MoveFileA(oldest_.c_str(), setAside_.c_str());
}

// What a run that was stopped half-way left behind, when this run cannot go
// on to clear it by rotating: an oldest generation it set aside returns where
// it is missing, and is dropped where the oldest name is taken.
void NewGeneration::ClearLeftovers() {
    if (!oldest_.empty()) MoveFileA(setAside_.c_str(), oldest_.c_str());
    DeleteOwnFile(setAside_);
}
