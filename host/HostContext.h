// SPDX-License-Identifier: GPL-2.0-or-later
// What the plug-in knows of the host it runs in: the host's interface, this
// DLL's module, the caption of its boxes and the host's program folder.
#pragma once

#include <windows.h>

struct IKpHostApi;

constexpr size_t PathFieldSize = 260;  // at most 259 characters and the terminator

struct HostContext {
    IKpHostApi* hostApi;
    HINSTANCE moduleHandle;
    const char* caption;
    char keePassDir[PathFieldSize];
};

HostContext& GetHostContext();
