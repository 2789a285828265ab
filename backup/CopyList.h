// The copies of one destination as one list, newest first, read off their
// names:
//  - generation n, below the keep count, is the n-th;
//  - a copy set aside from number n comes right after generation n, before
//    generation n + 1 (it was generation n until a younger one took its name);
//  - a copy that a version before set aside under its one set-aside name comes
//    right before the first copy written before it (by the time the database
//    was last written when it was copied), and last when there is none.
// Generation names at or above the keep count, temporary copies and every
// other file are not on the list: a run leaves them alone.
#pragma once

#include <string>
#include <vector>

#include "backup/CopyNames.h"
#include "files/FileSystem.h"

struct ListedCopy {
    std::string path;
    // Where its name puts it: generation n is at 2n, a copy set aside from n
    // at 2n + 1.  A former version's set-aside copy has no place by name.
    long place;
    FILETIME lastWritten;
};

constexpr long NoPlaceByName = -1;

long GenerationPlace(int number);
long SetAsidePlace(int number);

// The list from what a listing of AllNames() found.
std::vector<ListedCopy> ListCopies(const std::vector<FoundFile>& found, const CopyNames& names, int kept);
// The list of a full folder with nothing left over: every generation from 0.
std::vector<ListedCopy> FullList(const CopyNames& names, int kept);
