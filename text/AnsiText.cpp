// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/AnsiText.h"

#include <windows.h>

#include <cstring>

namespace {

const char* NextAnsiChar(const char* p) {
    // A lead byte right before the terminator counts as one byte, so that the callers' loops still
    // meet the terminator instead of stepping over it.
    if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}

}  // namespace

const char* FindAnsiChar(const char* text, char wanted) {
    for (const char* p = text; *p; p = NextAnsiChar(p))
        if (*p == wanted) return p;
    return nullptr;
}

const char* FindLastAnsiChar(const char* text, char wanted) {
    const char* found = nullptr;
    // The scan runs forward because a byte's role depends on those before it; read from the end, a
    // trail byte could pass for `wanted`.
    for (const char* p = text; *p; p = NextAnsiChar(p))
        if (*p == wanted) found = p;
    return found;
}

const char* FindAnsiPair(const char* text, char first, char second) {
    for (const char* p = text; *p; p = NextAnsiChar(p))
        if (*p == first && p[1] == second) return p;
    return nullptr;
}

bool EndsWithBackslash(const std::string& text) {
    const char* last = FindLastAnsiChar(text.c_str(), '\\');
    return last && last[1] == '\0';
}

std::string DirectoryPart(const char* path) {
    const char* slash = FindLastAnsiChar(path, '\\');
    return slash ? std::string(path, slash) : std::string(path);
}

const char* FileNamePart(const char* path) {
    const char* slash = FindLastAnsiChar(path, '\\');
    return slash ? slash + 1 : path;
}

size_t WholeCharactersIn(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') {
        size_t next = length + (IsDBCSLeadByte(static_cast<BYTE>(text[length])) ? 2 : 1);
        // With a single byte, then a double-byte pair, and limit 2, length is 1 and next is 3, so
        // the cut stays at 1.
        if (next > limit) break;
        length = next;
    }
    return length;
}

void CopyCut(char* target, size_t size, const char* text) {
    if (size == 0) return;
    size_t length = WholeCharactersIn(text, size - 1);
    memcpy(target, text, length);
    target[length] = '\0';
}

void SetEnvironmentValue(const char* name, const char* value) {
    SetEnvironmentVariableA(name, *value ? value : nullptr);
}

// CharUpperBuffA goes through UTF-16, so double-byte characters stay whole.
std::string UpperCase(std::string text) {
    if (!text.empty()) CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}
