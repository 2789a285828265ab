// SPDX-License-Identifier: GPL-2.0-or-later
// printf-style formatting into a fixed buffer: always terminated, a longer
// result is cut after its last whole character.  It uses the system C
// runtime's formatter, because the C++ runtime's standard snprintf links a
// formatter of its own into the DLL.
#pragma once

#include <cstddef>

void FormatText(char* buffer, size_t size, const char* format, ...);

template <size_t N, class... Values>
void FormatText(char (&buffer)[N], const char* format, Values... values) {
    FormatText(buffer, N, format, values...);
}
