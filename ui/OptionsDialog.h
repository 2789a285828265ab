// SPDX-License-Identifier: GPL-2.0-or-later
// The modal options dialog: destinations, keep count, name prefixes and the
// external program, with what the command line and the administrator fixed
// shown as fixed.
#pragma once

#include <windows.h>

// Opens dialog 1000 modally, owned by `parent`; 0 once it has ended.
INT_PTR ShowOptionsDialog(HWND parent);
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The title and the eleven labels from the text table.
void LocaliseOptionsLabels(HWND dialog);
