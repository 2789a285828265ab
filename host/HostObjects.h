// SPDX-License-Identifier: GPL-2.0-or-later
// The host objects the plug-in obtains for one task.  Each returns an empty
// holder when there is no host API or the host gives no object, so callers
// test the holder and never touch an object the host did not give.
#pragma once

#include "host/HostRef.h"

HostRef<IKpConfigStore> OpenConfigForReading();
HostRef<IKpConfigStore> OpenConfigForWriting();
HostRef<IKpCommandLineArgs> OpenCommandLine();
HostRef<IKpPathUtilities> OpenPathUtilities();

// The host's main window, or null when there is no host API.
HWND HostMainWindow();
// The open database's full path; empty when none is open or there is no host.
const char* HostDatabasePath();
void ShowStatusText(const char* text);
