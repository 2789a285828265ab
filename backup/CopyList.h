// SPDX-License-Identifier: GPL-2.0-or-later
// The copies of one destination as one list, newest first, read off their
// names:
//  - generation n is the n-th;
//  - a copy set aside from n comes right after generation n, before
//    generation n + 1 (it was generation n, or came after it, until a younger
//    one took that name); of those set aside from n, the one with fewer marks
//    comes first;
//  - a copy that a version before set aside under its one set-aside name comes
//    right before the first copy written before it (by the time the database
//    was last written when it was copied), and last when there is none.
// The keep count's part of the list ends before the first generation at or
// above the keep count: that one and every copy after it are left alone, so
// that the names keep saying the order when the keep count is raised again.
// Temporary copies and every other file are not on the list.
#pragma once

#include <string>
#include <vector>

#include "backup/CopyNames.h"
#include "files/FileSystem.h"

struct ListedCopy {
    std::string path;
    // Where its name puts it; a former version's set-aside copy has no place by name.
    long long place;
    FILETIME lastWritten;
};

constexpr long long NoPlaceByName = -1;

long long GenerationPlace(int number);
long long SetAsidePlace(int number, int rank);

// What one listing of AllNames() says of the folder.
struct FolderReading {
    // The keep count's part of the list.
    std::vector<ListedCopy> list;
    // Copies a former version never finished: no copy, deleted before the new one is made.
    std::vector<std::string> unfinished;
    // One of the destination's names held by something that is not a file
    // (a folder, a device), which the run must neither take for a copy nor move.
    std::string inTheWay;
};

FolderReading ReadFolder(const std::vector<FoundFile>& found, const CopyNames& names, int kept);
