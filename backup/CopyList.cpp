#include "backup/CopyList.h"

long GenerationPlace(int number) { return 2L * number; }
long SetAsidePlace(int number) { return 2L * number + 1; }

namespace {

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

}  // namespace

std::vector<ListedCopy> ListCopies(const std::vector<FoundFile>& found, const CopyNames& names, int kept) {
    std::vector<ListedCopy> list;
    const FoundFile* former = nullptr;
    for (const FoundFile& file : found) {
        CopyNames::Reading reading = names.Read(file.name);
        if (reading.kind == CopyNames::GenerationName && reading.number < kept)
            Insert(list, {names.Generation(reading.number), GenerationPlace(reading.number), file.lastWritten});
        else if (reading.kind == CopyNames::SetAsideName)
            Insert(list, {names.SetAside(reading.number), SetAsidePlace(reading.number), file.lastWritten});
        else if (reading.kind == CopyNames::FormerSetAsideName)
            former = &file;
    }
    // Placed by its time among the copies placed by their names.
    if (former) Insert(list, {names.FormerSetAside(), NoPlaceByName, former->lastWritten});
    return list;
}

std::vector<ListedCopy> FullList(const CopyNames& names, int kept) {
    std::vector<ListedCopy> list;
    for (int n = 0; n < kept; ++n) list.push_back({names.Generation(n), GenerationPlace(n), {}});
    return list;
}
