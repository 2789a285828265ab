// What OK writes: the unlocked settings into PluginState and the host's
// configuration store, the destinations into the store alone.
#pragma once

#include <windows.h>

void StoreOptions(HWND dialog);
