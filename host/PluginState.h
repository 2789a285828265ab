// The plug-in's single global record, shared by every part of the DLL.
#pragma once

#include <windows.h>

struct IKpHostApi;

constexpr size_t PathFieldSize = 260;  // at most 259 characters and the terminator

struct PluginState {
    IKpHostApi* hostApi;
    BOOL destLocked;
    BOOL progLocked;
    BOOL cntLocked;
    BOOL showLocked;
    BOOL prfxoLocked;
    BOOL prfxsLocked;
    int keepXBackups;
    BOOL showWindow;
    BOOL startExtPrg;
    char extPrgPath[PathFieldSize];
    const char* caption;
    HINSTANCE moduleHandle;
    char keePassDir[PathFieldSize];
    char prefixOnSave[PathFieldSize];
    char prefixOnOpen[PathFieldSize];
};

PluginState& GetState();
