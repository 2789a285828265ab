#include "text/SameFolder.h"

#include "text/AnsiText.h"

namespace {

// Both path calls give the length they need when the buffer is too small.
template <class Call>
std::string GrownPath(Call call) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = call(&path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::string ResolvedPath(const std::string& path) {
    std::string full = GrownPath([&](char* buffer, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, buffer, nullptr);
    });
    if (full.empty()) return path;
    std::string expanded = GrownPath([&](char* buffer, DWORD size) {
        return GetLongPathNameA(full.c_str(), buffer, size);
    });
    return expanded.empty() ? full : expanded;
}

// CharUpperBuffA goes through UTF-16, so double-byte characters stay whole.
std::string FolderKey(std::string path) {
    while (EndsWithBackslash(path)) path.pop_back();
    if (!path.empty()) CharUpperBuffA(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

}  // namespace

// Joined with a backslash, a bare drive `E:` is its root and a trailing dot
// belongs to the last folder's name, as in the copies' names.
FolderIdentity::FolderIdentity(const std::string& folder)
    : joined_(EndsWithBackslash(folder) ? folder : folder + "\\") {}

bool FolderIdentity::Opened() const {
    if (opened_) return true;
    HANDLE folder = CreateFileA(joined_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    // Some file servers give every file the index 0, which names no folder.
    opened_ = GetFileInformationByHandle(folder, &file_) && (file_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              (file_.nFileIndexHigh != 0 || file_.nFileIndexLow != 0);
    CloseHandle(folder);
    return opened_;
}

const std::string& FolderIdentity::PathKey() const {
    if (key_.empty()) key_ = FolderKey(ResolvedPath(joined_));
    return key_;
}

bool FolderIdentity::IsSameFolder(const FolderIdentity& other) const {
    if (Opened() && other.Opened())
        return file_.dwVolumeSerialNumber == other.file_.dwVolumeSerialNumber &&
               file_.nFileIndexHigh == other.file_.nFileIndexHigh && file_.nFileIndexLow == other.file_.nFileIndexLow;
    return PathKey() == other.PathKey();
}
