// SPDX-License-Identifier: GPL-2.0-or-later
// Calls an exported function the way a KeePass host does, through a C-convention
// (__cdecl) pointer, and measures the stack pointer around the call: a __cdecl
// callee leaves its arguments for the caller to pop, a __stdcall one pops them
// itself and would unbalance the host's stack on every call.
#pragma once

#include <windows.h>

#include <initializer_list>

struct CdeclCallResult {
    DWORD value;         // what the function returned in EAX
    DWORD bytesPopped;   // 0 for a __cdecl callee
};

// `function` takes 32-bit arguments, given here in declaration order.
CdeclCallResult CallCdeclChecked(FARPROC function, std::initializer_list<DWORD> arguments);
