// SPDX-License-Identifier: GPL-2.0-or-later
// Numbered texts 40000..40054: from the plug-in language file when it has
// them, otherwise from the DLL's string table, cached for the process' life.
#pragma once

#include <windows.h>

constexpr UINT FirstTextNumber = 40000;
constexpr UINT TextCount = 55;
constexpr size_t TextSlotSize = 201;  // 200 characters and the terminator

// Chooses the language file from the host's language name and records the
// host's program directory in HostContext::keePassDir.  Called once.  The
// full name comes before the name shortened at its last '_' or '-', and for
// each name the program directory's Languages subfolder before the directory.
void SelectLanguageFile(const char* languageName);

// The text for a number and its key.  Never null; the pointer stays valid and
// unchanged while the DLL is loaded.  Template texts (40017, 40018, 40036,
// 40041, 40042, 40043, 40049, 40051) come from the language file only when
// they hold the built-in's placeholders.
const char* LoadText(UINT number, const char* key);

// The chosen language file's path.
const char* LanguageFilePath();
