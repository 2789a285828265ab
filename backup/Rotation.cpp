// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/Rotation.h"

#include <climits>

#include "settings/SettingKeys.h"

int KeptGenerations(int keepCount) {
    if (keepCount < 1) return 1;
    return keepCount > MaxKeepXBackups ? MaxKeepXBackups : keepCount;
}

namespace {

struct Target {
    std::string name;
    long long place;
};

// Where the list's copy at `index` goes: the kept ones to the generation one
// higher, the rest set aside right after the last of those, before any
// generation above it, which may be a copy left alone.
Target TargetOf(size_t index, const CopyNames& names, int kept) {
    int number = static_cast<int>(index);
    if (number < kept - 1) return {names.Generation(number + 1), GenerationPlace(number + 1)};
    int rank = number - (kept - 1);
    return {names.SetAside(kept - 1, rank), SetAsidePlace(kept - 1, rank)};
}

// A former version's set-aside copy has its name beyond every place.
long long CurrentPlace(const ListedCopy& copy) {
    return copy.place == NoPlaceByName ? LLONG_MAX : copy.place;
}

}  // namespace

// Copies that move up go first, the highest first, each into a name the one
// above it has left; then those that move down, the lowest first, each into a
// name below every copy still to move.
std::vector<Rename> RotationRenames(const std::vector<ListedCopy>& list, const CopyNames& names, int kept) {
    std::vector<Rename> renames;
    if (kept == 1) return renames;
    for (size_t i = list.size(); i-- > 0;) {
        Target target = TargetOf(i, names, kept);
        if (target.place > CurrentPlace(list[i])) renames.push_back({list[i].path, target.name});
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Target target = TargetOf(i, names, kept);
        if (target.place < CurrentPlace(list[i])) renames.push_back({list[i].path, target.name});
    }
    return renames;
}

std::vector<std::string> DroppedCopies(const std::vector<ListedCopy>& list, const CopyNames& names, int kept) {
    std::vector<std::string> dropped;
    for (size_t i = 0; i < list.size(); ++i) {
        if (kept == 1) {
            if (list[i].path != names.Generation(0)) dropped.push_back(list[i].path);
        } else if (static_cast<int>(i) >= kept - 1) {
            dropped.push_back(TargetOf(i, names, kept).name);
        }
    }
    return dropped;
}
