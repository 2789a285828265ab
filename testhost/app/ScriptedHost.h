// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the plug-in inside the test host through a list of events, printing
// the menu, every status text, message box and dialog as it happens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "testhost/app/HostScript.h"

struct HostOptions {
    std::string settingsPath;
    std::string languageName;
    // What the command-line object holds: "-quillvane.NAME:VALUE" as typed, and -lock.
    std::vector<std::string> hostArguments;
    int questionAnswer = IDYES;
    std::vector<ScriptEvent> events;
    // A database opened right after the initialisation; locked with -lock.
    std::string databasePath;
    bool lockAtStart = false;
    // The interactive mode and its screenshot mode.
    bool interactive = false;
    bool screenshot = false;
};

// A path made absolute against the current directory; unchanged when it cannot be.
std::string FullPath(const std::string& path);

// Loads the plug-ins of the executable's folder as KeePass 1.35 and later do
// (its Plugins subfolder first, then the folder), sends the initialisation
// message, opens the database given with --database, runs the events and
// shuts the plug-in down.  Returns the process
// exit code: 0, or 1 when the plug-in could not be started or kept a host object.
int RunScriptedHost(const HostOptions& options);
