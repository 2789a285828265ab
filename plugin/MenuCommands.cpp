// SPDX-License-Identifier: GPL-2.0-or-later
#include "plugin/MenuCommands.h"

#include <string>

#include "host/HostObjects.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"
#include "settings/SettingsRecord.h"
#include "plugin/QuillvaneImpl.h"
#include "settings/SettingKeys.h"

namespace {

// Menu commands that the host may also ask for take the same road as its request.
void SendToPlugin(DWORD code, LPARAM first = 0) {
    if (thePlugin) thePlugin->OnMessage(code, first, 0);
}

// False when the switch could not be kept (no store object, or a refused
// write).  The writer is given back before the caller shows any box: the host
// copies a writer's whole file back when it is released, so one held across
// a box would undo whatever was stored while the box was up.
bool StoreSwitch(const char* key, DWORD value, const char* olderKey = nullptr) {
    HostRef<IKpConfigStore> config = OpenConfigForWriting();
    if (!config) return false;
    bool stored = config->SetBool(key, value) != FALSE;
    // The older key must not speak for the switch any more.
    if (olderKey) config->SetString(olderKey, nullptr);
    return stored;
}

DWORD FlipSwitch(MenuEntry entry) {
    return menuTable[entry].state ^= 1;
}

void BackUpNow() {
    std::string path = HostDatabasePath();
    SendToPlugin(MsgBackupNow, reinterpret_cast<LPARAM>(path.c_str()));
}

// A switch the administrator fixed is greyed; chosen all the same, it stays as it is.
void ToggleBackupOnSave(HWND mainWindow) {
    if (GetSettings().saveSwitchFixed) return;
    DWORD on = FlipSwitch(EntryBackupOnSave);
    if (GetSettings().destLocked) return;
    if (!StoreSwitch(KeyBackupOnSave, on, KeyBackupsEnabled)) ShowStoreFailure(mainWindow, KeyBackupOnSave);
    ShowStatusText(on ? LoadText(40027, "SM_AUTBCKON") : LoadText(40028, "SM_AUTBCKOFF"));
}

void ToggleBackupOnOpen(HWND mainWindow) {
    if (GetSettings().openSwitchFixed) return;
    DWORD on = FlipSwitch(EntryBackupOnOpen);
    if (GetSettings().prfxoLocked) return;
    if (!StoreSwitch(KeyBackupOnOpen, on)) ShowStoreFailure(mainWindow, KeyBackupOnOpen);
}

void ShowSwitch(MenuEntry entry, BOOL fixed) {
    menuTable[entry].flags = fixed ? (MenuCheckBox | MenuGreyed) : MenuCheckBox;
}

bool IsCommandOf(MenuEntry entry, DWORD commandId) {
    return menuTable[entry].commandId == commandId;
}

}  // namespace

void OnMenuCommand(DWORD commandId) {
    HWND mainWindow = HostMainWindow();
    if (IsCommandOf(EntryBackupNow, commandId)) {
        BackUpNow();
    } else if (IsCommandOf(EntryBackupOnSave, commandId)) {
        ToggleBackupOnSave(mainWindow);
    } else if (IsCommandOf(EntryBackupOnOpen, commandId)) {
        ToggleBackupOnOpen(mainWindow);
    } else if (IsCommandOf(EntryOptions, commandId)) {
        SendToPlugin(MsgShowConfiguration);
    } else if (IsCommandOf(EntryAbout, commandId)) {
        SendToPlugin(MsgShowAbout);
    }
}

void ShowFixedSwitches() {
    const SettingsRecord& state = GetSettings();
    ShowSwitch(EntryBackupOnSave, state.saveSwitchFixed);
    ShowSwitch(EntryBackupOnOpen, state.openSwitchFixed);
}
