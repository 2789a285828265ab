// Shifting the numbered generations of one destination up by one.
#pragma once

#include <string>

// The number of generations kept for a keep count: from 1 (nothing is
// rotated) to MaxKeepXBackups, as generation numbers have at most three digits.
int KeptGenerations(int keepCount);
// baseName followed by the generation number in decimal, without leading zeros.
std::string GenerationName(const char* baseName, int generation);

void RotateBackups(int keepCount, const char* baseName);
// Moves every generation back down by one where the name below is free: after
// a RotateBackups whose new generation 0 could not be put in place, the older
// copies return to the names they had.
void UndoRotation(int keepCount, const char* baseName);
