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
    std::vector<std::string> pluginArguments;  // "-quillvane.NAME:VALUE", as typed
    int questionAnswer = IDYES;
    std::vector<ScriptEvent> events;
    // The interactive mode's own: a database opened at start, and the screenshot mode.
    bool interactive = false;
    std::string databasePath;
    bool screenshot = false;
};

// A path made absolute against the current directory; unchanged when it cannot be.
std::string FullPath(const std::string& path);

// Loads Quillvane.dll beside the executable, sends the initialisation
// message, runs the events and shuts the plug-in down.  Returns the process
// exit code: 0, or 1 when the plug-in could not be started or kept a host object.
int RunScriptedHost(const HostOptions& options);
