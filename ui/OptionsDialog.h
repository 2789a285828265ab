// The modal options dialog.
#pragma once

#include <windows.h>

INT_PTR ShowOptionsDialog(HWND parent);
