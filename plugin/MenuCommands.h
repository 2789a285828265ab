// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in submenu's commands.
#pragma once

#include <windows.h>

void OnMenuCommand(DWORD commandId);
// Greys each switch whose key the administrator fixed, as the settings say.
void ShowFixedSwitches();
