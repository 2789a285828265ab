// SPDX-License-Identifier: GPL-2.0-or-later
// What the options dialog's controls do when pressed or changed, OK's store included.
#pragma once

#include <windows.h>

// One WM_COMMAND of the dialog; always TRUE.
BOOL OnOptionsCommand(HWND dialog, int commandId, int notification);
