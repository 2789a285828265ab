#include "backup/Rotation.h"

#include <windows.h>

#include "settings/SettingKeys.h"

int KeptGenerations(int keepCount) {
    if (keepCount < 1) return 1;
    return keepCount > MaxKeepXBackups ? MaxKeepXBackups : keepCount;
}

std::string GenerationName(const char* baseName, int generation) {
    return baseName + std::to_string(generation);
}

// Moving never replaces an existing name, so no generation is overwritten.
int ShiftGenerations(int keepCount, const char* baseName) {
    for (int n = KeptGenerations(keepCount) - 2; n >= 0; --n) {
        if (MoveFileA(GenerationName(baseName, n).c_str(), GenerationName(baseName, n + 1).c_str())) continue;
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return n;
    }
    return AllShifted;
}

void UndoRotation(int keepCount, const char* baseName, int stopped) {
    int kept = KeptGenerations(keepCount);
    for (int n = stopped + 1; n <= kept - 2; ++n)
        MoveFileA(GenerationName(baseName, n + 1).c_str(), GenerationName(baseName, n).c_str());
}
