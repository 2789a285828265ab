// SPDX-License-Identifier: GPL-2.0-or-later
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
    // Fixed by the administrator in KeePass.enforced.ini, read when the
    // setting's value is read (the destination list's as the options dialog
    // reads the list): the host gives the fixed value and lets no write of
    // it take effect.  Each stands for its own key.
    BOOL destFixed;
    BOOL cntFixed;
    BOOL prfxoFixed;
    BOOL prfxsFixed;
    BOOL progFixed;   // the program path
    BOOL startFixed;  // the program's switch
    BOOL showFixed;
    BOOL saveSwitchFixed;
    BOOL openSwitchFixed;
    int keepXBackups;
    BOOL showWindow;
    BOOL startExtPrg;
    char extPrgPath[PathFieldSize];
    char prefixOnSave[PathFieldSize];
    char prefixOnOpen[PathFieldSize];
    // The folder current while the host read its command line, which relative
    // command-line values were typed against; empty when it could not be told.
    std::string commandLineDirectory;

    // What the user may change: neither the command line nor the administrator fixed it.
    bool MayChangeDestinations() const { return !destLocked && !destFixed; }
    bool MayChangeKeepCount() const { return !cntLocked && !cntFixed; }
    bool MayChangePrefixOnOpen() const { return !prfxoLocked && !prfxoFixed; }
    bool MayChangePrefixOnSave() const { return !prfxsLocked && !prfxsFixed; }
    bool MayChangeStartProgram() const { return !progLocked && !startFixed; }
    bool MayChangeProgramPath() const { return !progLocked && !progFixed; }
    bool MayChangeShowWindow() const { return !showLocked && !showFixed; }
    // Whether the options dialog shows a setting the administrator fixed.
    bool DialogShowsEnforced() const {
        return destFixed || cntFixed || prfxoFixed || prfxsFixed || progFixed || startFixed || showFixed;
    }
};

SettingsRecord& GetSettings();
