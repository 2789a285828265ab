// SPDX-License-Identifier: GPL-2.0-or-later
// What a destination's folder holds after the backup run was killed at an
// arbitrary moment, and after the next run, read as the copy oracle reads a
// folder: every file by what it holds, the copies by their ages.  The oracle
// judges; this part only recognises contents and tells how far a killed run
// got, so it can be tried on folders made up by hand as well as on real ones.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/oracle/CopyOracle.h"

// The content of one file, as recognised by comparing all of its bytes.  The
// database changes between the killed run and the next one, so each run's
// copy is told from the other's.
struct Held {
    enum Kind { KilledRunsCopy, NextRunsCopy, OldGeneration, Unknown };
    Kind kind;
    int generation;  // for OldGeneration: the number it had before the killed run

    static Held KilledRuns() { return {KilledRunsCopy, -1}; }
    static Held NextRuns() { return {NextRunsCopy, -1}; }
    static Held Old(int generation) { return {OldGeneration, generation}; }
    static Held Garbage() { return {Unknown, -1}; }
    bool operator==(const Held& other) const { return kind == other.kind && generation == other.generation; }
};

std::string Describe(const Held& held);

// File name (without the folder) -> what it holds.
using FolderState = std::map<std::string, Held>;

// The generations of one destination: names are stem + number, and the
// killed run found generations 0 .. keepCount-1, generation k holding Held::Old(k).
struct GenerationSet {
    std::string stem;
    int keepCount;
};

// The ages the oracle reads: generation k before the killed run is the copy
// of age k, the killed run's copy is newer than all of them, the next run's
// newer still.
constexpr int KilledRunsAge = -1;
constexpr int NextRunsAge = -2;

// The folder as the oracle reads it; a file that is no copy (an unfinished
// one, a folder) holds a content that names no age.
FolderFiles AsCopies(const FolderState& folder);
// The oracle for a destination as the killed run found it.
CopyOracle OracleBeforeTheRun(const GenerationSet& set);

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
