#include "backup/OwnFiles.h"

#include <windows.h>

namespace {

// Attributes are only written when read-only is set, so a writable file costs one call less.
bool ClearReadOnly(const std::string& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesA(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// After a call refused for want of access: true when the file was read-only and no longer is.
bool MadeWritable(const std::string& path) {
    return GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(path, GetFileAttributesA(path.c_str()));
}

}  // namespace

bool CopyWritable(const char* database, const std::string& target) {
    if (!CopyFileA(database, target.c_str(), FALSE)) return false;
    DWORD attributes = GetFileAttributesA(target.c_str());
    // Attributes that cannot be read leave the copy as it is.
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
           ClearReadOnly(target, attributes);
}

bool DeleteOwnFile(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    return MadeWritable(path) && DeleteFileA(path.c_str());
}

bool MoveOwnFile(const std::string& from, const std::string& to, bool replace) {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    return replace && MadeWritable(to) && MoveFileExA(from.c_str(), to.c_str(), flags);
}

bool FlushToDisk(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool flushed = FlushFileBuffers(file) != FALSE;
    return CloseHandle(file) && flushed;
}
