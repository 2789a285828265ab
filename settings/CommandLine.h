// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in's options on the host's command line.
#pragma once

#include <windows.h>

#include "settings/SettingsRecord.h"

void ParseCommandLine(SettingsRecord& settings);
// Error box for a command-line value that cannot be used unchanged.
void ReportArgumentError(HWND parent, const char* argument, const char* reason);
