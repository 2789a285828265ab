#include "tests/crash/GenerationCheck.h"

#include <algorithm>

namespace {

std::string NameOf(const GenerationSet& set, int generation) {
    return set.stem + std::to_string(generation);
}

bool Holds(const FolderState& folder, const std::string& name, const Held& held) {
    auto found = folder.find(name);
    return found != folder.end() && found->second == held;
}

// A generation that has moved up by `fewest` to `most` numbers is still there.
bool MovedUpBy(const FolderState& folder, const GenerationSet& set, int generation, int fewest, int most) {
    for (int shift = fewest; shift <= most; ++shift)
        if (Holds(folder, NameOf(set, generation + shift), Held::Old(generation))) return true;
    return false;
}

void RequireSurvivors(const FolderState& folder, const GenerationSet& set, int survivors, int fewest, int most,
                      std::vector<std::string>& faults) {
    for (int generation = 0; generation < survivors; ++generation) {
        if (MovedUpBy(folder, set, generation, fewest, most)) continue;
        faults.push_back("old generation " + std::to_string(generation) + " is lost: neither " +
                         NameOf(set, generation + fewest) + " nor " + NameOf(set, generation + most) +
                         " holds it");
    }
}

// Every name of a generation holds what `fits` allows for its number.
template <class Fits>
void RequireFittingContents(const FolderState& folder, const GenerationSet& set, Fits fits,
                            std::vector<std::string>& faults) {
    for (const auto& [name, held] : folder) {
        int number = GenerationNumber(name, set.stem);
        if (number < 0) continue;
        if (number >= set.keepCount)
            faults.push_back(name + " appeared beyond the keep count of " + std::to_string(set.keepCount));
        else if (!fits(number, held))
            faults.push_back(name + " holds " + Describe(held) + ", which does not belong there");
    }
}

// The generation names of a folder and what they hold, other names left out.
FolderState GenerationsIn(const FolderState& folder, const GenerationSet& set) {
    FolderState generations;
    for (const auto& entry : folder)
        if (GenerationNumber(entry.first, set.stem) >= 0) generations.insert(entry);
    return generations;
}

FolderState AsBeforeTheRun(const GenerationSet& set) {
    FolderState folder;
    for (int n = 0; n < set.keepCount; ++n) folder[NameOf(set, n)] = Held::Old(n);
    return folder;
}

FolderState AsAfterTheRun(const GenerationSet& set) {
    FolderState folder{{NameOf(set, 0), Held::TheDatabase()}};
    for (int n = 1; n < set.keepCount; ++n) folder[NameOf(set, n)] = Held::Old(n - 1);
    return folder;
}

// Generation 0 the database, then the newest copies the killed run left, in
// age order: its own copy once it bore a generation's name, then the old
// generations wherever they were (the set-aside one too), as many as the keep
// count holds.  An unfinished copy under the temporary name was never kept.
FolderState NewestCopies(const FolderState& afterKill, const GenerationSet& set) {
    std::vector<Held> copies;
    std::vector<int> old;
    for (const auto& [name, held] : afterKill) {
        if (held.kind == Held::OldGeneration) old.push_back(held.generation);
        if (held.kind == Held::Database && GenerationNumber(name, set.stem) >= 0) copies.push_back(held);
    }
    std::sort(old.begin(), old.end());
    for (int generation : old) copies.push_back(Held::Old(generation));
    FolderState expected{{NameOf(set, 0), Held::TheDatabase()}};
    for (int n = 1; n < set.keepCount && n <= static_cast<int>(copies.size()); ++n)
        expected[NameOf(set, n)] = copies[n - 1];
    return expected;
}

}  // namespace

std::string Describe(const Held& held) {
    switch (held.kind) {
        case Held::Database: return "a complete copy of the database";
        case Held::OldGeneration: return "old generation " + std::to_string(held.generation);
        default: return "neither the database nor an old generation";
    }
}

int GenerationNumber(const std::string& name, const std::string& stem) {
    if (name.compare(0, stem.size(), stem) != 0) return -1;
    std::string digits = name.substr(stem.size());
    bool decimal = !digits.empty() && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string::npos &&
                   (digits == "0" || digits[0] != '0');
    return decimal ? std::stoi(digits) : -1;
}

std::vector<std::string> FaultsAfterKill(const FolderState& folder, const GenerationSet& set) {
    std::vector<std::string> faults;
    // The oldest generation is the one the rotation drops.
    RequireSurvivors(folder, set, set.keepCount - 1, 0, 1, faults);
    RequireFittingContents(
        folder, set,
        [](int number, const Held& held) {
            if (held.kind == Held::Database) return number == 0;
            return held.kind == Held::OldGeneration && (held.generation == number || held.generation == number - 1);
        },
        faults);
    return faults;
}

std::vector<std::string> FaultsAfterRecovery(const FolderState& afterKill, const FolderState& folder,
                                             const GenerationSet& set) {
    std::vector<std::string> faults;
    FolderState expected = NewestCopies(afterKill, set);
    for (const auto& [name, held] : expected) {
        auto found = folder.find(name);
        if (found == folder.end())
            faults.push_back(name + " is missing: it should hold " + Describe(held));
        else if (!(found->second == held))
            faults.push_back(name + " holds " + Describe(found->second) + " instead of " + Describe(held));
    }
    for (const auto& [name, held] : folder) {
        if (expected.count(name)) continue;
        if (GenerationNumber(name, set.stem) < 0)
            faults.push_back(name + " is left beside the generations");
        else
            faults.push_back(name + " holds " + Describe(held) + ", which is not among the newest copies");
    }
    return faults;
}

Phase PhaseOf(const FolderState& folder, const GenerationSet& set) {
    FolderState generations = GenerationsIn(folder, set);
    bool othersBeside = generations.size() < folder.size();
    if (generations == AsAfterTheRun(set) && !othersBeside) return Phase::Done;
    if (generations != AsBeforeTheRun(set)) return Phase::Rotating;
    if (!othersBeside) return Phase::Untouched;
    bool complete = std::any_of(folder.begin(), folder.end(), [&](const auto& entry) {
        return GenerationNumber(entry.first, set.stem) < 0 && entry.second.kind == Held::Database;
    });
    return complete ? Phase::CopyComplete : Phase::Copying;
}

KillMoment MomentOf(const std::vector<Phase>& destinations) {
    auto all = [&](Phase phase) {
        return std::all_of(destinations.begin(), destinations.end(), [phase](Phase p) { return p == phase; });
    };
    if (all(Phase::Untouched)) return KillMoment::BeforeFirstCopy;
    if (all(Phase::Done)) return KillMoment::AfterLastCopy;
    for (Phase phase : destinations) {
        switch (phase) {
            case Phase::Copying: return KillMoment::DuringCopy;
            case Phase::CopyComplete: return KillMoment::CopyComplete;
            case Phase::Rotating: return KillMoment::DuringRotation;
            default: break;
        }
    }
    return KillMoment::BetweenDestinations;
}

const char* Describe(KillMoment moment) {
    switch (moment) {
        case KillMoment::BeforeFirstCopy: return "before the first copy";
        case KillMoment::DuringCopy: return "during a copy";
        case KillMoment::CopyComplete: return "with a copy complete, before its rotation";
        case KillMoment::DuringRotation: return "during a rotation and rename";
        case KillMoment::BetweenDestinations: return "between destinations";
        default: return "after the last copy was in place";
    }
}

std::vector<KillMoment> AllKillMoments() {
    return {KillMoment::BeforeFirstCopy, KillMoment::DuringCopy,          KillMoment::CopyComplete,
            KillMoment::DuringRotation,  KillMoment::BetweenDestinations, KillMoment::AfterLastCopy};
}
