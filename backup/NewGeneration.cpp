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
      setAside_(baseName_ + SetAsideSuffix),
      oldest_(GenerationName(baseName_.c_str(), KeptGenerations(keepCount) - 1)) {}

NewGeneration::~NewGeneration() {
    if (!committed_) DeleteOwnFile(temporary_);
}

// The copy replaces an unfinished one of a killed run, unless that one is
// read-only: then it goes first and the copy is tried once more.  Its data is
// on the disk before any name changes, so that no power cut leaves the
// generations rotated and generation 0 empty or torn.
bool NewGeneration::MakeCopy(const char* databasePath) {
    bool copied = CopyWritable(databasePath, temporary_) ||
                  (DeleteOwnFile(temporary_) && CopyWritable(databasePath, temporary_));
    if (copied && FlushToDisk(temporary_)) return true;
    ReturnLeftover();
    return false;
}

bool NewGeneration::Commit(const std::string& generationZero) {
    if (KeptGenerations(keepCount_) == 1) return committed_ = ReplaceGenerationZero(generationZero);
    if (!SetOldestAside()) return false;
    GenerationShift shift(keepCount_, baseName_.c_str());
    // A generation 0 still there could not move on and must not be replaced.
    committed_ = shift.Shift() && MoveOwnFile(temporary_, generationZero, false);
    if (committed_) {
        SettleSetAside(shift);
    } else {
        shift.Undo();
        MoveFileA(setAside_.c_str(), oldest_.c_str());
    }
    return committed_;
}

// A copy set aside by an earlier run with a higher keep count is older than
// generation 0, the one generation kept.
bool NewGeneration::ReplaceGenerationZero(const std::string& generationZero) {
    if (!MoveOwnFile(temporary_, generationZero, true)) return false;
    DeleteOwnFile(setAside_);
    return true;
}

// A set-aside copy still there is a killed run's, older than every
// generation: with the oldest name taken no number above the generations is
// left for it and it goes, and with the oldest name free it stays set aside
// until the shift shows where it belongs.
bool NewGeneration::SetOldestAside() {
    if (MoveFileA(oldest_.c_str(), setAside_.c_str())) return oldestSetAside_ = true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return true;
    return oldestSetAside_ = NameTaken(error) && DeleteOwnFile(setAside_) &&
                             MoveFileA(oldest_.c_str(), setAside_.c_str());
}

// The set-aside copy is older than every generation: it is dropped once the
// folder is full, and otherwise it returns, to the oldest name it came from or,
// left by a killed run, just above the generations.
void NewGeneration::SettleSetAside(const GenerationShift& shift) {
    if (shift.Full()) {
        DeleteOwnFile(setAside_);
        return;
    }
    std::string name = oldestSetAside_ ? oldest_ : GenerationName(baseName_.c_str(), shift.NumberAboveGenerations());
    MoveFileA(setAside_.c_str(), name.c_str());
}

// A copy that a run stopped half-way set aside, when this run cannot go on to
// rotate: it returns where the oldest name is free, and goes where every
// generation is there, older than all of them in a full folder; otherwise it
// stays set aside for the next good run, which fills the free number first.
void NewGeneration::ReturnLeftover() {
    if (MoveFileA(setAside_.c_str(), oldest_.c_str())) return;
    if (NameTaken(GetLastError()) && EveryGenerationThere()) DeleteOwnFile(setAside_);
}

// Asked only with the oldest name taken.
bool NewGeneration::EveryGenerationThere() const {
    for (int n = 0; n < KeptGenerations(keepCount_) - 1; ++n)
        if (GetFileAttributesA(GenerationName(baseName_.c_str(), n).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    return true;
}
