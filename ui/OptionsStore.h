// SPDX-License-Identifier: GPL-2.0-or-later
// What OK writes: the settings that neither the command line nor the
// administrator fixed, into the settings record and the host's
// configuration store, the destinations into the store alone.
// `listedRows`: the rows the list received as the dialog opened (the keys
// of removed rows up to it are cleared).
#pragma once

#include <windows.h>

void StoreOptions(HWND dialog, int listedRows);
