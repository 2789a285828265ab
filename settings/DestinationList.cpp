#include "settings/DestinationList.h"

#include <cstdio>

#include "text/ExpandVariables.h"
#include "text/FormatText.h"
#include "host/HostObjects.h"
#include "host/PluginState.h"
#include "settings/CommandLine.h"
#include "settings/SettingKeys.h"

namespace {

// Shared by every enumeration; each one starts with a restart.
int destinationCursor = 0;

const char DestinationOption[] = "dest:";

std::string ConfiguredDestination(IKpConfigStore* config, int cursor) {
    char key[64];
    FormatText(key, DestinationKeyFormat, cursor + 1);
    char buffer[IKpConfigStore::BufferSize] = {};
    if (config) config->GetString(key, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

std::string NextDestination(IKpConfigStore* config, bool restart) {
    if (restart) destinationCursor = 0;
    if (destinationCursor >= MaxDestinations) return {};
    std::string text = GetState().destLocked
                           ? DestinationFromCommandLine(DestinationOption, static_cast<DWORD>(destinationCursor))
                           : ConfiguredDestination(config, destinationCursor);
    if (!text.empty()) ++destinationCursor;
    return text;
}

// Without the command line or the utilities to judge a value there is no
// destination to give, and no argument to blame.
std::string DestinationFromCommandLine(const char* option, DWORD index) {
    HostRef<IKpCommandLineArgs> commandLine = OpenCommandLine();
    HostRef<IKpPathUtilities> pathUtilities = OpenPathUtilities();
    if (!commandLine || !pathUtilities) return {};
    std::string name = std::string("quillvane.") + option;
    const char* value = commandLine->GetOptionAt(name.c_str(), index);
    if (!value) return {};
    std::string result = ExpandVariables(value);
    if (pathUtilities->ValidatePath(result.c_str(), PathUsableOnCommandLine)) return result;
    const char* typed = commandLine->GetArgumentText(name.c_str(), index);
    ReportArgumentError(HostMainWindow(), typed ? typed : "", "ignored because destination is invalid");
    return {};
}

bool DestinationSourceAvailable(const IKpConfigStore* config) {
    if (!GetState().destLocked) return config != nullptr;
    return OpenCommandLine() && OpenPathUtilities();
}
