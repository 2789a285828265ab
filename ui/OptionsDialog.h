// The modal options dialog: destinations, keep count, name prefixes and the
// external program, with what the command line and the administrator fixed
// shown as fixed.
#pragma once

#include <windows.h>

// Rows this dialog's destination list received as it opened; OK clears the
// keys of removed rows up to this number and never touches keys above it.
// Each dialog keeps its own: the host may open another from inside a box.
int ListedDestinationCount(HWND dialog);

// Opens dialog 1000 modally, owned by `parent`; 0 once it has ended.
INT_PTR ShowOptionsDialog(HWND parent);
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The title and the eleven labels from the text table.
void LocaliseOptionsLabels(HWND dialog);
// One WM_COMMAND of the dialog; always TRUE.
BOOL OnOptionsCommand(HWND dialog, int commandId, int notification);
