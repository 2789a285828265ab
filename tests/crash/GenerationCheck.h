// What a destination's folder may hold after the backup run was killed at an
// arbitrary moment, and after the next run, which must have mended it.  The
// rules work on what each file was found to hold, so they can be tried on
// folders made up by hand as well as on real ones.
#pragma once

#include <map>
#include <string>
#include <vector>

// The content of one file, as recognised by comparing all of its bytes.
struct Held {
    enum Kind { Database, OldGeneration, Unknown };
    Kind kind;
    int generation;  // for OldGeneration: the number it had before the run

    static Held TheDatabase() { return {Database, -1}; }
    static Held Old(int generation) { return {OldGeneration, generation}; }
    static Held Garbage() { return {Unknown, -1}; }
    bool operator==(const Held& other) const { return kind == other.kind && generation == other.generation; }
};

std::string Describe(const Held& held);

// File name (without the folder) -> what it holds.
using FolderState = std::map<std::string, Held>;

// The generations of one destination: names are stem + number, and the run
// found generations 0 .. keepCount-1, generation k holding Held::Old(k).
struct GenerationSet {
    std::string stem;
    int keepCount;
};

// Problems with a folder right after the run was killed; empty when it is
// sound: every old generation but the oldest is still under its own number or
// one higher, no generation name holds anything but an old generation or (for
// 0) a complete copy, and no generation beyond the keep count appeared.
// Temporary files are allowed here.
std::vector<std::string> FaultsAfterKill(const FolderState& folder, const GenerationSet& set);

// Problems with a folder after the next, complete run, which must hold
// exactly generation 0 = the database and then the newest copies the killed
// run left (`afterKill`), in age order, up to the keep count: no gap, nothing
// else beside them.
std::vector<std::string> FaultsAfterRecovery(const FolderState& afterKill, const FolderState& folder,
                                             const GenerationSet& set);

// How far the killed run got in one destination.
enum class Phase {
    Untouched,     // the old generations and nothing else
    Copying,       // the old generations and an unfinished copy beside them
    CopyComplete,  // the old generations and a complete copy beside them
    Rotating,      // generations moved or set aside, or a leftover after the rename
    Done,          // the new generation 0 and the old ones one higher, nothing else
};

Phase PhaseOf(const FolderState& folder, const GenerationSet& set);

// Where in the run a kill landed, from the phases of the destinations in the
// order the run visits them.
enum class KillMoment {
    BeforeFirstCopy,
    DuringCopy,
    CopyComplete,
    DuringRotation,
    BetweenDestinations,
    AfterLastCopy,
};

KillMoment MomentOf(const std::vector<Phase>& destinations);
const char* Describe(KillMoment moment);
std::vector<KillMoment> AllKillMoments();

// The generation number a name stands for, or -1 when it is no generation's name.
int GenerationNumber(const std::string& name, const std::string& stem);
