#include "settings/CommandLine.h"

#include <string>

#include "plugin/PluginState.h"

void ReportArgumentError(HWND parent, const char* argument, const char* reason) {
    std::string message = std::string("Command line argument \"") + argument + "\" " + reason + ".";
    MessageBoxA(parent, message.c_str(), GetState().caption, MB_OK | MB_ICONERROR);
}
