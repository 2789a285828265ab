// SPDX-License-Identifier: GPL-2.0-or-later
// The menu the host shows as the plug-in's submenu.  Its entries 3 and 4 hold
// the two switches where the host reads them; loading the settings sets them.
#pragma once

#include "host/HostInterfaces.h"

constexpr DWORD MenuEntryCount = 9;

// Entry 3's state is the backup-on-save switch, entry 4's the backup-on-open switch.
extern PluginMenuItem menuTable[MenuEntryCount];

enum MenuEntry : DWORD {
    EntryTitle = 0,
    EntryBackupNow = 1,
    EntryBackupOnSave = 3,
    EntryBackupOnOpen = 4,
    EntryOptions = 5,
    EntryAbout = 7,
    EntryEnd = 8,
};
