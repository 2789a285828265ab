// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in's menu table turned into a Win32 menu, as a KeePass 1.x host
// shows it.  The plug-in changes flags and states in place, so a host builds
// the entries anew each time the menu holding them is about to open.
#pragma once

#include <windows.h>

#include "host/HostInterfaces.h"

// Appends the entries to `menu`: flag 4 opens a submenu titled by the entry's
// text that takes the following entries up to the one with flag 8, flag 1
// shows `state` as a check mark, flag 2 greys the entry, and an empty text
// makes a separator.  Each entry's command id is its `commandId`.
void AppendPluginEntries(HMENU menu, const PluginMenuItem* items, DWORD count);

// Removes every entry of `menu`, destroying its submenus.
void ClearMenu(HMENU menu);

// True when `commandId` is the command id of one of the entries.
bool IsPluginCommand(const PluginMenuItem* items, DWORD count, UINT commandId);
