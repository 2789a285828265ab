// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/FormatText.h"

#include <cstdarg>
#include <cstdio>

#include "text/AnsiText.h"

void FormatText(char* buffer, size_t size, const char* format, ...) {
    if (size == 0) return;
    va_list values;
    va_start(values, format);
    // Writes at most size - 1 characters and leaves the terminator to us when it cuts.
    int written = _vsnprintf(buffer, size - 1, format, values);
    va_end(values);
    buffer[size - 1] = '\0';
    if (written < 0) buffer[WholeCharactersIn(buffer, size - 1)] = '\0';
}
