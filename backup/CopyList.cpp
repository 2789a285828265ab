// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/CopyList.h"

#include <algorithm>

namespace {

// Set-aside copies of one number rank below this; far more than a folder holds.
constexpr long long PlacesPerNumber = 1LL << 32;

// Where a copy goes in a list ordered by name so far: before the first with a
// higher place, or, without a place by name, before the first written before it.
bool GoesBefore(const ListedCopy& copy, const ListedCopy& other) {
    if (copy.place != NoPlaceByName) return other.place > copy.place;
    return CompareFileTime(&other.lastWritten, &copy.lastWritten) < 0;
}

void Insert(std::vector<ListedCopy>& list, ListedCopy copy) {
    auto place = list.begin();
    while (place != list.end() && !GoesBefore(copy, *place)) ++place;
    list.insert(place, std::move(copy));
}

// Reparse points that are files (a cloud file's placeholder, say) are copies too.
bool IsFile(const FoundFile& file) {
    return !(file.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace

long long GenerationPlace(int number) { return number * PlacesPerNumber; }
long long SetAsidePlace(int number, int rank) { return number * PlacesPerNumber + 1 + rank; }

FolderReading ReadFolder(const std::vector<FoundFile>& found, const CopyNames& names, int kept) {
    FolderReading reading;
    std::vector<ListedCopy> all;
    const FoundFile* former = nullptr;
    for (const FoundFile& file : found) {
        CopyNames::Reading name = names.Read(file.name);
        if (name.kind == CopyNames::OtherName) continue;
        if (!IsFile(file)) {
            if (reading.inTheWay.empty()) reading.inTheWay = names.InFolder(file.name);
            continue;
        }
        if (name.kind == CopyNames::GenerationName)
            Insert(all, {names.Generation(name.number), GenerationPlace(name.number), file.lastWritten});
        else if (name.kind == CopyNames::SetAsideName)
            Insert(all, {names.SetAside(name.number, name.rank), SetAsidePlace(name.number, name.rank),
                         file.lastWritten});
        else if (name.kind == CopyNames::FormerSetAsideName)
            former = &file;
        else if (name.kind == CopyNames::FormerTemporaryName)
            reading.unfinished.push_back(names.FormerTemporary());
    }
    // Placed by its time among the copies placed by their names.
    if (former) Insert(all, {names.FormerSetAside(), NoPlaceByName, former->lastWritten});
    const long long leftAlone = GenerationPlace(kept);
    auto firstLeftAlone = std::find_if(all.begin(), all.end(), [&](const ListedCopy& copy) {
        return copy.place >= leftAlone && copy.place % PlacesPerNumber == 0;
    });
    reading.list.assign(all.begin(), firstLeftAlone);
    return reading;
}
