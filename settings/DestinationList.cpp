#include "settings/DestinationList.h"

#include <cstdio>

#include "text/ExpandVariables.h"
#include "text/FormatText.h"
#include "host/HostObjects.h"
#include "host/PluginState.h"
#include "settings/CommandLine.h"
#include "settings/SettingKeys.h"

namespace {

const char DestinationOption[] = "dest:";

std::string ConfiguredDestination(int position) {
    char key[64];
    FormatText(key, DestinationKeyFormat, position + 1);
    char buffer[IKpConfigStore::BufferSize] = {};
    if (HostRef<IKpConfigStore> config = OpenConfigForReading()) config->GetString(key, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

std::string DestinationCursor::NextDestination() {
    if (position_ >= MaxDestinations) return {};
    std::string text = GetState().destLocked
                           ? DestinationFromCommandLine(DestinationOption, static_cast<DWORD>(position_))
                           : ConfiguredDestination(position_);
    if (!text.empty()) ++position_;
    return text;
}

// Without the command line or the utilities to judge a value there is no
// destination to give, and no argument to blame.  The objects are given back
// before the error box.
std::string DestinationFromCommandLine(const char* option, DWORD index) {
    std::string name = std::string("quillvane.") + option;
    std::string typed;
    {
        HostRef<IKpCommandLineArgs> commandLine = OpenCommandLine();
        HostRef<IKpPathUtilities> pathUtilities = OpenPathUtilities();
        if (!commandLine || !pathUtilities) return {};
        const char* value = commandLine->GetOptionAt(name.c_str(), index);
        if (!value) return {};
        std::string result = ExpandVariables(value);
        if (pathUtilities->ValidatePath(result.c_str(), PathUsableOnCommandLine)) return result;
        const char* argument = commandLine->GetArgumentText(name.c_str(), index);
        if (argument) typed = argument;
    }
    ReportArgumentError(HostMainWindow(), typed.c_str(), "ignored because destination is invalid");
    return {};
}

bool DestinationSourceAvailable() {
    if (!GetState().destLocked) return static_cast<bool>(OpenConfigForReading());
    return OpenCommandLine() && OpenPathUtilities();
}
