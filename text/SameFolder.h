// Two spellings of one folder.
#pragma once

#include <windows.h>

#include <string>

// The folder a destination names, read with one backslash after it as the
// copies' names are (so `E:` is its root), as the file system resolves it.
// Where both folders can be opened, their volume serial numbers and file
// indexes decide, which also sees through a second drive letter, a mapped
// share or a junction.  Otherwise the full paths do: `.` and `..` removed, `/`
// turned into `\`, trailing dots dropped, short names expanded, compared
// without letter case.
class FolderIdentity {
public:
    explicit FolderIdentity(const std::string& folder);

    bool IsSameFolder(const FolderIdentity& other) const;

private:
    // Opened by the first comparison, its file index kept; one that could not
    // be opened is tried again, as it may have been created since.
    bool Opened() const;
    // Asked only when two file indexes agree.
    bool ReadVolumeSerial() const;
    // Worked out only when the identities cannot decide.
    const std::string& PathKey() const;

    std::string joined_;
    mutable bool opened_ = false;
    mutable ULONGLONG fileIndex_ = 0;
    mutable bool serialRead_ = false;
    mutable DWORD serial_ = 0;
    mutable std::string key_;
};
