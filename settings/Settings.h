// SPDX-License-Identifier: GPL-2.0-or-later
// Loading the settings from the command line and the host's configuration.
#pragma once

#include <windows.h>

// Into the settings record; the two switches, backup on save and backup on
// open, into the places given, where the host reads them.
void LoadSettings(DWORD& backupOnSave, DWORD& backupOnOpen);
