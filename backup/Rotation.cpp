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

// Moving never replaces an existing name, so no generation is overwritten
// before it has moved on; failures are not reported and stop nothing.
void RotateBackups(int keepCount, const char* baseName) {
    for (int n = KeptGenerations(keepCount) - 2; n >= 0; --n) {
        std::string older = GenerationName(baseName, n + 1);
        DeleteFileA(older.c_str());
        MoveFileA(GenerationName(baseName, n).c_str(), older.c_str());
    }
}

void UndoRotation(int keepCount, const char* baseName) {
    int kept = KeptGenerations(keepCount);
    for (int n = 0; n <= kept - 2; ++n)
        MoveFileA(GenerationName(baseName, n + 1).c_str(), GenerationName(baseName, n).c_str());
}
