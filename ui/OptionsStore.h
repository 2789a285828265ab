// What OK writes: the settings that neither the command line nor the
// administrator fixed, into the settings record and the host's
// configuration store, the destinations into the store alone.
#pragma once

#include <windows.h>

void StoreOptions(HWND dialog);
