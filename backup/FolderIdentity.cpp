// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/FolderIdentity.h"

#include "text/AnsiText.h"
#include "text/FormatText.h"

namespace {

std::string FolderKey(std::string path) {
    while (EndsWithBackslash(path)) path.pop_back();
    return UpperCase(path);
}

// A name that no file had before: this process's id, the time and a count
// within the process.  It is no copy's name and no lock's.
std::string NewMarkerName() {
    static unsigned count = 0;
    char name[64];
    FormatText(name, "~qvsame-%lx-%lx-%x.tmp", GetCurrentProcessId(), GetTickCount(), ++count);
    return name;
}

}  // namespace

// Joined with a backslash, a bare drive `E:` is its root and a trailing dot
// belongs to the last folder's name, as in the copies' names.
FolderIdentity::FolderIdentity(const std::string& folder)
    : joined_(EndsWithBackslash(folder) ? folder : folder + "\\") {}

bool FolderIdentity::IdRead(FileSystem& files) {
    if (!idRead_) idRead_ = static_cast<bool>(files.ReadFileId(joined_.c_str(), id_));
    return idRead_;
}

const std::string& FolderIdentity::PathKey(FileSystem& files) {
    if (key_.empty()) {
        std::string resolved;
        key_ = FolderKey(files.ResolvePath(joined_.c_str(), resolved) ? resolved : joined_);
    }
    return key_;
}

// The marker is new, so finding its name through this spelling means that
// both reach the one directory that holds it.
bool FolderIdentity::SeesMarkerFrom(FileSystem& files, const FolderIdentity& other) const {
    std::string name = NewMarkerName();
    UniqueFile marker;
    if (!files.CreateMarker((other.joined_ + name).c_str(), marker)) return false;
    DWORD attributes = 0;
    return static_cast<bool>(files.Attributes((joined_ + name).c_str(), attributes));
}

// Different identities are taken for different folders: at worst one folder
// is backed up twice.
bool FolderIdentity::IsSameFolder(FileSystem& files, FolderIdentity& other) {
    bool bothRead = IdRead(files) && other.IdRead(files);
    if (bothRead && !(id_ == other.id_)) return false;
    if (PathKey(files) == other.PathKey(files)) return true;
    return bothRead && SeesMarkerFrom(files, other);
}
