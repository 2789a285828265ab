// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/crash/GenerationCheck.h"

#include <algorithm>

namespace {

std::string NameOf(const GenerationSet& set, int generation) {
    return set.stem + std::to_string(generation);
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

// The new copy takes number 0, the old ones move up by one and the oldest drops out: with keep
// count 5, names 1 to 4 hold old generations 0 to 3.
FolderState AsAfterTheRun(const GenerationSet& set) {
    FolderState folder{{NameOf(set, 0), Held::KilledRuns()}};
    for (int n = 1; n < set.keepCount; ++n) folder[NameOf(set, n)] = Held::Old(n - 1);
    return folder;
}

}  // namespace

std::string Describe(const Held& held) {
    switch (held.kind) {
        case Held::KilledRunsCopy: return "the killed run's copy of the database";
        case Held::NextRunsCopy: return "the next run's copy of the database";
        case Held::OldGeneration: return "old generation " + std::to_string(held.generation);
        default: return "neither a copy of the database nor an old generation";
    }
}

// An old generation's number serves as its age, so generation 0 is the youngest of the old copies.
FolderFiles AsCopies(const FolderState& folder) {
    FolderFiles files;
    for (const auto& [name, held] : folder) {
        switch (held.kind) {
            case Held::KilledRunsCopy: files[name] = CopyOfAge(KilledRunsAge); break;
            case Held::NextRunsCopy: files[name] = CopyOfAge(NextRunsAge); break;
            case Held::OldGeneration: files[name] = CopyOfAge(held.generation); break;
            default: files[name] = Describe(held); break;
        }
    }
    return files;
}

CopyOracle OracleBeforeTheRun(const GenerationSet& set) {
    return CopyOracle(set.stem, set.keepCount, AsCopies(AsBeforeTheRun(set)));
}

int GenerationNumber(const std::string& name, const std::string& stem) {
    if (name.compare(0, stem.size(), stem) != 0) return -1;
    std::string digits = name.substr(stem.size());
    // Nine digits at most keep std::stoi within int. A leading zero is refused, so each number has
    // one spelling: "12" gives 12, "07" gives -1.
    bool decimal = !digits.empty() && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string::npos &&
                   (digits == "0" || digits[0] != '0');
    return decimal ? std::stoi(digits) : -1;
}

Phase PhaseOf(const FolderState& folder, const GenerationSet& set) {
    FolderState generations = GenerationsIn(folder, set);
    // The generations are a subset of the folder, so a smaller count means some other name is
    // there.
    bool othersBeside = generations.size() < folder.size();
    if (generations == AsAfterTheRun(set) && !othersBeside) return Phase::Done;
    // This also catches a finished rotation that still has another file beside it.
    if (generations != AsBeforeTheRun(set)) return Phase::Rotating;
    if (!othersBeside) return Phase::Untouched;
    // The old generations are all in place here, so the new copy can only be under another name. A
    // torn one is not recognised as the killed run's copy and leaves the phase at Copying.
    bool complete = std::any_of(folder.begin(), folder.end(), [&](const auto& entry) {
        return GenerationNumber(entry.first, set.stem) < 0 && entry.second.kind == Held::KilledRunsCopy;
    });
    return complete ? Phase::CopyComplete : Phase::Copying;
}

KillMoment MomentOf(const std::vector<Phase>& destinations) {
    auto all = [&](Phase phase) {
        return std::all_of(destinations.begin(), destinations.end(), [phase](Phase p) { return p == phase; });
    };
    if (all(Phase::Untouched)) return KillMoment::BeforeFirstCopy;
    if (all(Phase::Done)) return KillMoment::AfterLastCopy;
    // The first destination caught in mid-work decides: Done, Copying, Untouched gives DuringCopy.
    // A mix of only Done and Untouched falls through to BetweenDestinations.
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

// The printed table takes its rows from this list, in this order, so a moment missing here would
// go unreported.
std::vector<KillMoment> AllKillMoments() {
    return {KillMoment::BeforeFirstCopy, KillMoment::DuringCopy,          KillMoment::CopyComplete,
            KillMoment::DuringRotation,  KillMoment::BetweenDestinations, KillMoment::AfterLastCopy};
}
