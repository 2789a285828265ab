// SPDX-License-Identifier: GPL-2.0-or-later
// The smallest DLL the toolchain makes: the yardstick for the load time.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
