#include "backup/OwnFiles.h"

namespace {

// Attributes are only written when read-only is set, so a writable file costs one call less.
bool ClearReadOnly(FileSystem& files, const std::string& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return files.SetAttributes(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// After a call refused for want of access: true when the file was read-only and no longer is.
bool MadeWritable(FileSystem& files, const std::string& path) {
    return GetLastError() == ERROR_ACCESS_DENIED && ClearReadOnly(files, path, files.Attributes(path.c_str()));
}

}  // namespace

bool CopyWritable(FileSystem& files, const char* database, const std::string& target) {
    if (!files.Copy(database, target.c_str())) return false;
    DWORD attributes = files.Attributes(target.c_str());
    // Attributes that cannot be read leave the copy as it is.
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
           ClearReadOnly(files, target, attributes);
}

bool DeleteOwnFile(FileSystem& files, const std::string& path) {
    if (files.Delete(path.c_str())) return true;
    return MadeWritable(files, path) && files.Delete(path.c_str());
}

bool MoveOwnFile(FileSystem& files, const std::string& from, const std::string& to, bool replace) {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (files.MoveEx(from.c_str(), to.c_str(), flags)) return true;
    return replace && MadeWritable(files, to) && files.MoveEx(from.c_str(), to.c_str(), flags);
}
