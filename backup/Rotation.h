// Moving the numbered generations of one destination up, so that the name of
// generation 0 is free for the new copy.
#pragma once

#include <string>
#include <vector>

// The number of generations kept for a keep count: from 1 (nothing is
// rotated) to MaxKeepXBackups, as generation numbers have at most three digits.
int KeptGenerations(int keepCount);
// baseName followed by the generation number in decimal, without leading zeros.
std::string GenerationName(const char* baseName, int generation);

// Only the generations below the lowest free number move up by one: a free
// number, left by a stopped run or by a generation deleted by hand, is filled
// from below, and no copy is pushed out while a lower number is free.  The
// oldest kept name must be free when the shift begins (set aside or missing).
//
// The moves go from the top down, as in a full folder each one frees the name
// for the next; a free number shows itself as a move that finds nothing, and
// what moved above the lowest of them is put back.  A move never replaces a
// name, so no generation is overwritten.
class GenerationShift {
public:
    GenerationShift(int keepCount, const char* baseName);

    // False when a generation could not move, or move back, for another reason
    // than being missing; every move made is undone then.
    bool Shift();
    // Moves every generation this shift moved back down by one.
    void Undo();
    // After the shift every number from 1 to the oldest kept one holds a
    // generation: with the new copy the folder is full.
    bool Full() const { return lowestFree_ == kept_ - 1; }
    // The number just above the highest generation after the shift.
    int NumberAboveGenerations() const;

private:
    bool MoveUp(int generation);
    bool MoveBack(int generation);

    std::string baseName_;
    int kept_;
    // moved_[n]: generation n bears the name of n + 1.
    std::vector<bool> moved_;
    int lowestFree_;
    int highestTaken_ = -1;
};
