// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/DestinationList.h"

#include <cstdio>
#include <utility>

#include "text/ExpandVariables.h"
#include "text/FormatText.h"
#include "host/HostObjects.h"
#include "settings/SettingsRecord.h"
#include "settings/CommandLine.h"
#include "settings/SettingKeys.h"

namespace {

// Completed to "quillvane.dest:" below, which must stay the option that sets destLocked.
const char DestinationOption[] = "dest:";
constexpr size_t ListLimit = MaxDestinations;

// Positions count from 0 and keys from 1: position 0 reads "Quillvane.Destination.1". The zeroed
// buffer makes a key the host writes nothing for read as empty.
std::string ConfiguredDestination(IKpConfigStore& config, size_t position) {
    char key[64];
    FormatText(key, DestinationKeyFormat, static_cast<int>(position + 1));
    char buffer[IKpConfigStore::BufferSize] = {};
    config.GetString(key, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

std::string DestinationCursor::NextDestination() {
    if (position_ >= ListLimit) return {};
    std::string text;
    if (GetSettings().destLocked) {
        text = DestinationFromCommandLine(DestinationOption, static_cast<DWORD>(position_));
    } else {
        if (!configuredRead_) ReadConfiguredList();
        if (position_ < configured_.size()) text = configured_[position_];
    }
    if (!text.empty()) ++position_;
    return text;
}

// Up to the first missing or empty key, and never past the limit.
void DestinationCursor::ReadConfiguredList() {
    // Set before the store is opened, so a failed open is not tried again during this walk.
    configuredRead_ = true;
    HostRef<IKpConfigStore> config = OpenConfigForReading();
    configAvailable_ = static_cast<bool>(config);
    if (!config) return;
    while (configured_.size() < ListLimit) {
        // The number of texts read so far is the next position: after two, key 3 is read.
        std::string text = ConfiguredDestination(*config.Get(), configured_.size());
        if (text.empty()) return;
        configured_.push_back(std::move(text));
    }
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
        // Copied because the host's objects are given back at the end of this block, before the
        // box needs the text.
        if (argument) typed = argument;
    }
    ReportArgumentError(HostMainWindow(), typed.c_str(), "ignored because destination is invalid");
    return {};
}

// For stored destinations this may perform the walk's one read; NextDestination then uses the same
// list without opening the store again.
bool DestinationCursor::SourceAvailable() {
    if (GetSettings().destLocked) return OpenCommandLine() && OpenPathUtilities();
    if (!configuredRead_) ReadConfiguredList();
    return configAvailable_;
}
