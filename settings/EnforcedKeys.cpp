// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/EnforcedKeys.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "host/HostContext.h"
#include "settings/SettingKeys.h"
#include "text/FormatText.h"

namespace {

const char EnforcedFileName[] = "KeePass.enforced.ini";
const char HostSection[] = "KeePass";
// What a key the file lacks reads as; no text an administrator writes is it.
const char Missing[] = "\x01";

// Empty without the host's folder: a bare file name would have the profile
// functions read the Windows folder's file instead.
std::string EnforcedFilePath() {
    const char* folder = GetHostContext().keePassDir;
    if (folder[0] == '\0') return {};
    return std::string(folder) + "\\" + EnforcedFileName;
}

bool FileHoldsKey(const std::string& file, const char* key) {
    if (file.empty()) return false;
    // Only whether the key is there counts, so its value may be cut.
    char value[sizeof Missing + 1];
    GetPrivateProfileStringA(HostSection, key, Missing, value, sizeof value, file.c_str());
    return strcmp(value, Missing) != 0;
}

BOOL Fixed(const std::string& file, const char* key) {
    return FileHoldsKey(file, key) ? TRUE : FALSE;
}

BOOL DestinationsFixed(const std::string& file) {
    for (int number = 1; number <= MaxDestinations; ++number) {
        char key[40];
        FormatText(key, DestinationKeyFormat, number);
        if (FileHoldsKey(file, key)) return TRUE;
    }
    return FALSE;
}

}  // namespace

void ReadEnforcedDestinations(SettingsRecord& state) {
    state.destFixed = DestinationsFixed(EnforcedFilePath());
}

void ReadEnforcedKeys(SettingsRecord& state) {
    std::string file = EnforcedFilePath();
    state.cntFixed = Fixed(file, KeyKeepXBackups);
    state.prfxoFixed = Fixed(file, KeyPrefixOnOpen);
    state.prfxsFixed = Fixed(file, KeyPrefixOnSave);
    state.progFixed = Fixed(file, KeyExtPrgPath);
    state.startFixed = Fixed(file, KeyStartExtPrg);
    state.showFixed = Fixed(file, KeyShowWindow);
    state.saveSwitchFixed = Fixed(file, KeyBackupOnSave);
    state.openSwitchFixed = Fixed(file, KeyBackupOnOpen);
}
