// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/OwnFiles.h"

namespace {

// Attributes are only written when read-only is set, so a writable file costs one call less.
bool ClearReadOnly(FileSystem& files, const std::string& path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
    DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return static_cast<bool>(files.SetAttributes(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL));
}

// After a call refused for want of access: true when the file was read-only and no longer is.
bool MadeWritable(FileSystem& files, const std::string& path, const FileResult& refused) {
    if (!refused.FailedWith(ERROR_ACCESS_DENIED)) return false;
    DWORD attributes = 0;
    return files.Attributes(path.c_str(), attributes) && ClearReadOnly(files, path, attributes);
}

}  // namespace

bool CopyWritable(FileSystem& files, const char* database, const std::string& target) {
    if (!files.Copy(database, target.c_str())) return false;
    DWORD attributes = 0;
    // Attributes that cannot be read leave the copy as it is.
    return !files.Attributes(target.c_str(), attributes) || !(attributes & FILE_ATTRIBUTE_READONLY) ||
           ClearReadOnly(files, target, attributes);
}

bool DeleteOwnFile(FileSystem& files, const std::string& path) {
    FileResult deleted = files.Delete(path.c_str());
    if (deleted) return true;
    return MadeWritable(files, path, deleted) && files.Delete(path.c_str());
}

bool MoveOwnFile(FileSystem& files, const std::string& from, const std::string& to, bool replace) {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    FileResult moved = files.MoveEx(from.c_str(), to.c_str(), flags);
    if (moved) return true;
    return replace && MadeWritable(files, to, moved) && files.MoveEx(from.c_str(), to.c_str(), flags);
}
