/*
 * The one menu array; the plug-in object's constructor fills it.
 */
#include "plugin/MenuTable.h"

PluginMenuItem menuTable[MenuEntryCount];
