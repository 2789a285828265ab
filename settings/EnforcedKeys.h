// SPDX-License-Identifier: GPL-2.0-or-later
// Keys an administrator fixes in KeePass.enforced.ini beside KeePass.exe.
// KeePass reads such a key from that file whatever its other files hold and
// never writes that file, so a change of the key is reported as stored and
// never takes effect: the plug-in shows such a setting as fixed instead.
#pragma once

#include "settings/SettingsRecord.h"

// A key counts as fixed when the file's section [KeePass] holds it, in any
// letter case, with a value or empty, as KeePass's own reading finds it.

// The fixed flags of the settings LoadSettings reads.
void ReadEnforcedKeys(SettingsRecord& state);
// The destination list's flag, read as the options dialog reads the list:
// set when the file holds any of the keys the list is read from.
// They are positions in one list, so with one of them fixed no row can be
// added, removed or moved without shifting others onto keys it cannot change.
void ReadEnforcedDestinations(SettingsRecord& state);
