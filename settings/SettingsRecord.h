// The plug-in's settings as loaded from the host's command line and store,
// one record for every part of the DLL.
#pragma once

#include <windows.h>

#include <string>

#include "host/HostContext.h"

struct SettingsRecord {
    // Fixed by the command line while the host runs.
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
    char prefixOnSave[PathFieldSize];
    char prefixOnOpen[PathFieldSize];
    // The folder current while the host read its command line, which relative
    // command-line values were typed against; empty when it could not be told.
    std::string commandLineDirectory;
};

SettingsRecord& GetSettings();
