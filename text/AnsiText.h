// SPDX-License-Identifier: GPL-2.0-or-later
// Searches in 8-bit texts of the system ANSI code page.  The second byte of a
// double-byte character is never taken for a single-byte character, so a
// trail byte of 0x5C is not a backslash.
#pragma once

#include <cstddef>
#include <string>

// First / last occurrence of a single-byte character, or null.
const char* FindAnsiChar(const char* text, char wanted);
const char* FindLastAnsiChar(const char* text, char wanted);
// First place where `first` is directly followed by `second`, or null.
const char* FindAnsiPair(const char* text, char first, char second);

bool EndsWithBackslash(const std::string& text);
// In capitals, as the file system compares names; double-byte characters stay whole.
std::string UpperCase(std::string text);
// The text before the last backslash; the whole text when it has none.
std::string DirectoryPart(const char* path);
// The text after the last backslash; the whole text when it has none.
const char* FileNamePart(const char* path);

// The bytes of the whole characters among the first `limit` bytes of `text`
// (all of it when shorter): a cut there never leaves a lone lead byte.
size_t WholeCharactersIn(const char* text, size_t limit);

// Copies at most size - 1 bytes and always terminates; a longer text is cut
// after its last whole character.
void CopyCut(char* target, size_t size, const char* text);
template <size_t N>
void CopyCut(char (&target)[N], const char* text) {
    CopyCut(target, N, text);
}

// Sets a process environment variable; the empty value removes it.
void SetEnvironmentValue(const char* name, const char* value);
