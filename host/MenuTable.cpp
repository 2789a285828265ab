/*
 * Storage for the menu entries, all zero until they are filled.
 */
#include "host/MenuTable.h"

PluginMenuItem menuTable[MenuEntryCount];
