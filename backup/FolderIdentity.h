// SPDX-License-Identifier: GPL-2.0-or-later
// Two spellings of one folder, decided so that a mistake can only mean one
// backup too many, never a folder left out.
#pragma once

#include <string>

#include "files/FileSystem.h"

// The folder a destination names, read with one backslash after it as the
// copies' names are (so `E:` is its root).  Two are one folder only when
//  - their full long paths as the file system resolves them are equal,
//    without letter case (`.` and `..` removed, `/` read as `\`, trailing
//    dots dropped, short names expanded), or
//  - their file identities agree and a marker file made under a new name
//    through this spelling is there through the other one (a second drive
//    letter, a mapped share, a junction).
// Equal identities alone prove nothing: volume serial numbers can be 0 or
// shared, and file indexes reused across volumes.  Any call that fails
// leaves the two folders apart.
class FolderIdentity {
public:
    FolderIdentity(FileSystem& files, const std::string& folder);

    bool IsSameFolder(const FolderIdentity& other) const;

private:
    // Read by the first comparison; one that could not be read is tried
    // again, as the folder may have been created since.
    bool IdRead() const;
    // Worked out only when the identities leave the question open.
    const std::string& PathKey() const;
    bool SeesMarkerFrom(const FolderIdentity& other) const;

    FileSystem& files_;
    std::string joined_;
    mutable bool idRead_ = false;
    mutable FileId id_{};
    mutable std::string key_;
};
