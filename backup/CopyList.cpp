#include "backup/CopyList.h"

#include <algorithm>

long GenerationPlace(int number) { return 2L * number; }
long SetAsidePlace(int number) { return 2L * number + 1; }

namespace {

struct Candidate {
    ListedCopy copy;
    FILETIME lastWritten;
};

}  // namespace

std::vector<ListedCopy> ListCopies(const std::vector<FoundFile>& found, const CopyNames& names, int kept) {
    std::vector<Candidate> byName;
    std::vector<Candidate> former;
    for (const FoundFile& file : found) {
        CopyNames::Reading reading = names.Read(file.name);
        switch (reading.kind) {
            case CopyNames::GenerationName:
                if (reading.number < kept)
                    byName.push_back({{names.Generation(reading.number), GenerationPlace(reading.number)},
                                      file.lastWritten});
                break;
            case CopyNames::SetAsideName:
                byName.push_back({{names.SetAside(reading.number), SetAsidePlace(reading.number)}, file.lastWritten});
                break;
            case CopyNames::FormerSetAsideName:
                former.push_back({{names.FormerSetAside(), NoPlaceByName}, file.lastWritten});
                break;
            default:
                break;
        }
    }
    std::sort(byName.begin(), byName.end(),
              [](const Candidate& a, const Candidate& b) { return a.copy.place < b.copy.place; });
    for (const Candidate& copy : former) {
        auto older = std::find_if(byName.begin(), byName.end(), [&](const Candidate& other) {
            return CompareFileTime(&other.lastWritten, &copy.lastWritten) < 0;
        });
        byName.insert(older, copy);
    }
    std::vector<ListedCopy> list(byName.size());
    std::transform(byName.begin(), byName.end(), list.begin(), [](const Candidate& copy) { return copy.copy; });
    return list;
}

std::vector<ListedCopy> FullList(const CopyNames& names, int kept) {
    std::vector<ListedCopy> list;
    for (int n = 0; n < kept; ++n) list.push_back({names.Generation(n), GenerationPlace(n)});
    return list;
}
