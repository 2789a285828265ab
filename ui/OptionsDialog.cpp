#include "ui/OptionsDialog.h"
INT_PTR ShowOptionsDialog(HWND) { return 0; }
