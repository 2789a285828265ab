// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's own consistency check of every heap of the process: a write
// past the end of a block, or over a block's header, shows here at once
// instead of at some later allocation.
#pragma once

#include <windows.h>

#include <vector>

std::vector<HANDLE> CorruptHeaps();
