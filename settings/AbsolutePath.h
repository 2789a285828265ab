// SPDX-License-Identifier: GPL-2.0-or-later
// Relative destinations and program paths, taken relative to a known folder
// instead of whatever folder happens to be current.
#pragma once

#include <string>

#include "settings/SettingsRecord.h"

// Starts with a drive letter and a colon, or with a backslash (a UNC path too).
bool IsAbsolutePath(const char* path);

// Called while the host reads its command line (message 58): keeps the folder
// that relative command-line values were typed against in the record.
void RememberCommandLineDirectory(SettingsRecord& settings);

// The path itself when absolute; else below the settings' command-line folder
// (for values from the command line) or the host's program folder (for stored
// values), joined with exactly one backslash.
std::string AbsolutePath(const std::string& path, bool fromCommandLine);
