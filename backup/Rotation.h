// SPDX-License-Identifier: GPL-2.0-or-later
// Making room for the new copy at the head of a destination's list: after
// the renames, the first keep count - 1 copies of the list are generations
// 1, 2, ... in the list's order, with no gap, and the copies beyond them are
// set aside right after the last of those, in the list's order too, to be
// deleted once the new copy is generation 0.  With a keep count of 1 nothing
// moves: the new copy replaces generation 0.
//
// The renames come in an order in which none replaces a name and none passes
// over another copy, of the list or left alone, so after each of them the
// list is the same: a run stopped after any rename, or undone from any rename
// back, leaves every copy in its place on the list, whatever keep count the
// next run has.  In a full folder they are the moves from the top down: the
// oldest set aside, then each generation up by one.
#pragma once

#include <string>
#include <vector>

#include "backup/CopyList.h"
#include "backup/CopyNames.h"

// The number of generations kept for a keep count: from 1 (nothing is
// rotated) to MaxKeepXBackups, as generation numbers have at most three digits.
int KeptGenerations(int keepCount);

struct Rename {
    std::string from;
    std::string to;
};

std::vector<Rename> RotationRenames(const std::vector<ListedCopy>& list, const CopyNames& names, int kept);
// The copies that go, under the names the renames leave them at.
std::vector<std::string> DroppedCopies(const std::vector<ListedCopy>& list, const CopyNames& names, int kept);
