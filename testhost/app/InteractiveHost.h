// SPDX-License-Identifier: GPL-2.0-or-later
// QuillvaneHost.exe --interactive: the test host as a tiny KeePass for a
// person to try the plug-in in.  Its main window has a File menu (open, save,
// close, exit), the plug-in's menu under Tools, a status bar that shows every
// status text and the open database in its title; message boxes and dialogs
// are real and wait for their answer.
#pragma once

#include "testhost/app/ScriptedHost.h"

// Loads the plug-ins of the executable's folder (its Plugins subfolder
// first, then the folder), shows the window, sends the
// initialisation message and runs until the window is closed.  With
// `options.screenshot` it opens the plug-in's submenu at once, prints a line
// once it is shown and closes when its standard input ends, so that a script
// can capture the screen in between.  Returns the process exit code: 0, or 1
// when the plug-in could not be started or kept a host object.
int RunInteractiveHost(const HostOptions& options);
