// SPDX-License-Identifier: GPL-2.0-or-later
// KeePass loads every copy of the DLL it finds (from 1.35 on in its Plugins
// folder first, then beside KeePass.exe), each as a module of its own that
// would back up every save again.  The first copy to create its plug-in
// object marks the process as served; a later copy finds the mark, leaves
// its own path in it and declines.  The mark is a named section keyed by the
// process id, so it reaches across modules and dies with its holder.
#pragma once

#include <windows.h>

// True when this copy is the one in use, now or already; false when another
// copy of this process holds the mark (this copy's path is then recorded for
// the notice).  A copy that cannot make or read the mark, or finds one that
// names no copy loaded in this process, runs: better twice than never.
bool ClaimCopyInUse();
// Gives up the mark this copy holds, if any: called as the host unloads it.
void ReleaseCopyInUse();
// Once per process, from the copy in use: a box owned by `owner` naming the
// copy used and the copies that were ignored.  Nothing when none was.
void TellOfIgnoredCopies(HWND owner);
