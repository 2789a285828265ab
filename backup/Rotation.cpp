#include "backup/Rotation.h"

#include <windows.h>

#include <algorithm>

#include "settings/SettingKeys.h"

int KeptGenerations(int keepCount) {
    if (keepCount < 1) return 1;
    return keepCount > MaxKeepXBackups ? MaxKeepXBackups : keepCount;
}

std::string GenerationName(const char* baseName, int generation) {
    return baseName + std::to_string(generation);
}

GenerationShift::GenerationShift(int keepCount, const char* baseName)
    : baseName_(baseName), kept_(KeptGenerations(keepCount)), moved_(kept_), lowestFree_(kept_ - 1) {}

bool GenerationShift::Shift() {
    for (int n = kept_ - 2; n >= 0; --n) {
        if (MoveUp(n)) {
            highestTaken_ = std::max(highestTaken_, n);
        } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            lowestFree_ = n;
        } else {
            Undo();
            return false;
        }
    }
    for (int n = lowestFree_ + 1; n <= kept_ - 2; ++n) {
        if (moved_[n] && !MoveBack(n)) {
            Undo();
            return false;
        }
    }
    return true;
}

// From the bottom up, so each name a generation returns to has just been vacated.
void GenerationShift::Undo() {
    for (int n = 0; n <= kept_ - 2; ++n)
        if (moved_[n]) MoveBack(n);
}

// The moved generations hold 1 up to the lowest free number; those above it kept their numbers.
int GenerationShift::NumberAboveGenerations() const {
    return std::max(lowestFree_, highestTaken_) + 1;
}

bool GenerationShift::MoveUp(int generation) {
    bool moved = MoveFileA(GenerationName(baseName_.c_str(), generation).c_str(),
                           GenerationName(baseName_.c_str(), generation + 1).c_str()) != FALSE;
    if (moved) moved_[generation] = true;
    return moved;
}

bool GenerationShift::MoveBack(int generation) {
    bool moved = MoveFileA(GenerationName(baseName_.c_str(), generation + 1).c_str(),
                           GenerationName(baseName_.c_str(), generation).c_str()) != FALSE;
    if (moved) moved_[generation] = false;
    return moved;
}
