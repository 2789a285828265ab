#include "plugin/MenuCommands.h"

#include <string>

#include "plugin/HostObjects.h"
#include "plugin/LocalisedText.h"
#include "plugin/ModalBox.h"
#include "plugin/PluginState.h"
#include "plugin/QuillvaneImpl.h"
#include "settings/SettingKeys.h"

namespace {

// Menu commands that the host may also ask for take the same road as its request.
void SendToPlugin(DWORD code, LPARAM first = 0) {
    if (thePlugin) thePlugin->OnMessage(code, first, 0);
}

// Without a store object the switch cannot be kept; the caller tells the user.
bool StoreSwitch(IKpConfigStore* config, const char* key, DWORD value) {
    return config && config->SetBool(key, value);
}

DWORD FlipSwitch(MenuEntry entry) {
    return menuTable[entry].state ^= 1;
}

void BackUpNow() {
    std::string path = HostDatabasePath();
    SendToPlugin(MsgBackupNow, reinterpret_cast<LPARAM>(path.c_str()));
}

void ToggleBackupOnSave(HWND mainWindow) {
    DWORD on = FlipSwitch(EntryBackupOnSave);
    if (GetState().destLocked) return;
    bool stored;
    {
        HostRef<IKpConfigStore> config = OpenConfigForWriting();
        stored = StoreSwitch(config.Get(), KeyBackupOnSave, on);
        // The older key must not speak for the switch any more.
        if (config) config->SetString(KeyBackupsEnabled, nullptr);
    }
    // The store object is given back before the box.
    if (!stored) ShowStoreFailure(mainWindow, KeyBackupOnSave);
    ShowStatusText(on ? LoadText(40027, "SM_AUTBCKON") : LoadText(40028, "SM_AUTBCKOFF"));
}

void ToggleBackupOnOpen(HWND mainWindow) {
    DWORD on = FlipSwitch(EntryBackupOnOpen);
    if (GetState().prfxoLocked) return;
    bool stored = StoreSwitch(OpenConfigForWriting().Get(), KeyBackupOnOpen, on);
    if (!stored) ShowStoreFailure(mainWindow, KeyBackupOnOpen);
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
