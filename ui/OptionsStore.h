// What OK writes: the unlocked settings into the settings record and the
// host's configuration store, the destinations into the store alone.
#pragma once

#include <windows.h>

void StoreOptions(HWND dialog);
