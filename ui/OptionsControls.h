// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and enabling the options dialog's controls, shared by its opening,
// its commands and its OK.
#pragma once

#include <windows.h>

#include <string>

// The dialog's text buffer: an edit's text or a list row, at most 2047 characters.
constexpr size_t DialogTextSize = 2048;

// The control's text, cut to 2047 characters.
std::string ItemText(HWND dialog, int controlId);
// The list row's text, cut to 2047 characters.
std::string ListRowText(HWND list, int row);
void EnableItem(HWND dialog, int controlId, bool enabled);
// Only the checked state counts, not the indeterminate one.
bool IsItemChecked(HWND dialog, int controlId);
// The program edit and its "..." follow the program check box, and Show
// Window does too, each unless the command line or the administrator fixed it.
void EnableProgramControls(HWND dialog, bool programOn);

// Ends the dialog and marks it as ending: the focus leaving an edit as the
// dialog goes away must not ask a question whose answer nothing would store.
void EndOptionsDialog(HWND dialog, INT_PTR result);
bool IsOptionsDialogEnding(HWND dialog);
// Drops the mark as the dialog window is destroyed.
void ForgetOptionsDialogEnding(HWND dialog);

// Rows the destination list received as the dialog opened; OK clears the
// keys of removed rows up to this number and never touches keys above it.
// Each dialog keeps its own: the host may open another from inside a box.
void RememberListedDestinationCount(HWND dialog, int rows);
int ListedDestinationCount(HWND dialog);
void ForgetListedDestinationCount(HWND dialog);
