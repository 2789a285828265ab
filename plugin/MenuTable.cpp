// SPDX-License-Identifier: GPL-2.0-or-later
#include "plugin/MenuTable.h"

PluginMenuItem menuTable[MenuEntryCount];
