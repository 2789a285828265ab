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
//
// A value: it keeps what comparisons read of it, and no file system, so it
// can go to the thread that does the file work and come back.
class FolderIdentity {
public:
    explicit FolderIdentity(const std::string& folder);

    // Reads what the answer needs of both through `files`, and keeps it.
    bool IsSameFolder(FileSystem& files, FolderIdentity& other);

private:
    // Read by the first comparison; one that could not be read is tried
    // again, as the folder may have been created since.
    bool IdRead(FileSystem& files);
    // Worked out only when the identities leave the question open.
    const std::string& PathKey(FileSystem& files);
    bool SeesMarkerFrom(FileSystem& files, const FolderIdentity& other) const;

    std::string joined_;
    bool idRead_ = false;
    FileId id_{};
    std::string key_;
};
