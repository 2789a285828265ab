// Shifting the numbered generations of one destination up by one.
#pragma once

#include <string>

// The number of generations kept for a keep count: from 1 (nothing is
// rotated) to MaxKeepXBackups, as generation numbers have at most three digits.
int KeptGenerations(int keepCount);
// baseName followed by the generation number in decimal, without leading zeros.
std::string GenerationName(const char* baseName, int generation);

constexpr int AllShifted = -1;

// Moves generations keep count - 2 down to 0 up by one, once the oldest kept
// name is free.  A missing generation is passed over; a move that fails
// otherwise stops the shift, as every younger generation would find its name
// taken.  Returns the generation that could not move, or AllShifted.
int ShiftGenerations(int keepCount, const char* baseName);
// Moves the generations above `stopped` back down by one where the name below
// is free: after a shift, or a new generation 0 that could not be put in
// place, the older copies return to the names they had.
void UndoRotation(int keepCount, const char* baseName, int stopped);
