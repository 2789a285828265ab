// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in texts as the string table is made from them, for comparing
// what the DLL shows with the table itself.
#pragma once

#include <windows.h>

#include <string>

struct BuiltInText {
    UINT number;
    const char* key;
    const char* text;
};

inline constexpr BuiltInText builtInTexts[] = {
#include "Version.h"
#define QV_TEXT(number, key, text) {number, key, text},
#include "res/TextTable.inc"
#undef QV_TEXT
};

// The built-in text of a number; empty for a number the table lacks.
inline std::string BuiltIn(UINT number) {
    for (const BuiltInText& entry : builtInTexts)
        if (entry.number == number) return entry.text;
    return "";
}
