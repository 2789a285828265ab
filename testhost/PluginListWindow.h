// SPDX-License-Identifier: GPL-2.0-or-later
// The host's list of loaded plug-ins, as KeePass shows it: the name, version
// and author from the DLL's version resource, and buttons that ask the plug-in
// for its configuration (2) and its information (3), sent with the list's own
// window so that what the plug-in shows is modal to the list.
#pragma once

#include <windows.h>

class PluginLoader;

enum PluginListControl : WORD { PluginListId = 100, PluginListOptions = 101, PluginListAbout = 102 };

// Modal to `owner`; returns when the list is closed.
void ShowPluginList(HWND owner, PluginLoader& loader);
