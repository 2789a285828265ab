#include "text/FormatText.h"

#include <cstdarg>
#include <cstdio>

void FormatText(char* buffer, size_t size, const char* format, ...) {
    if (size == 0) return;
    va_list values;
    va_start(values, format);
    // Writes at most size - 1 characters and leaves the terminator to us when it cuts.
    _vsnprintf(buffer, size - 1, format, values);
    va_end(values);
    buffer[size - 1] = '\0';
}
