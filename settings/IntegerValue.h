// SPDX-License-Identifier: GPL-2.0-or-later
// The integer value of a text in base 10: leading white space skipped, an
// optional sign, then digits up to the first other character; 0 when there
// are none; saturating at the limits of a 32-bit signed integer.
#pragma once

#include <cstdlib>

static_assert(sizeof(long) == sizeof(int), "strtol saturates at the 32-bit limits only where long is 32 bits");

inline int IntegerValue(const char* text) {
    return static_cast<int>(strtol(text, nullptr, 10));
}
