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
FolderIdentity::FolderIdentity(FileSystem& files, const std::string& folder)
    : files_(files), joined_(EndsWithBackslash(folder) ? folder : folder + "\\") {}

bool FolderIdentity::IdRead() const {
    if (!idRead_) idRead_ = static_cast<bool>(files_.ReadFileId(joined_.c_str(), id_));
    return idRead_;
}

const std::string& FolderIdentity::PathKey() const {
    if (key_.empty()) {
        std::string resolved;
        key_ = FolderKey(files_.ResolvePath(joined_.c_str(), resolved) ? resolved : joined_);
    }
    return key_;
}

// The marker is new, so finding its name through this spelling means that
// both reach the one directory that holds it.
bool FolderIdentity::SeesMarkerFrom(const FolderIdentity& other) const {
    std::string name = NewMarkerName();
    UniqueFile marker;
    if (!files_.CreateMarker((other.joined_ + name).c_str(), marker)) return false;
    DWORD attributes = 0;
    return static_cast<bool>(files_.Attributes((joined_ + name).c_str(), attributes));
}

// Different identities are taken for different folders: at worst one folder
// is backed up twice.
bool FolderIdentity::IsSameFolder(const FolderIdentity& other) const {
    bool bothRead = IdRead() && other.IdRead();
    if (bothRead && !(id_ == other.id_)) return false;
    if (PathKey() == other.PathKey()) return true;
    return bothRead && SeesMarkerFrom(other);
}
