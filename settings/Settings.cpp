// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/Settings.h"

#include "settings/AbsolutePath.h"
#include "text/AnsiText.h"
#include "host/HostObjects.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "settings/CommandLine.h"
#include "settings/EnforcedKeys.h"
#include "settings/IntegerValue.h"
#include "settings/SettingKeys.h"

namespace {

// Reads the host's store through one text buffer.  Without a store every key
// reads as holding no value, so each setting takes its default.
class StoreReader {
public:
    // The store is borrowed and may be null; it must outlive the reader.
    explicit StoreReader(IKpConfigStore* store) : store_(store) {}

    // The result points into the one shared buffer, so the next Text or HoldsValue call overwrites
    // it. Copy it before reading another key.
    const char* Text(const char* key) {
        // Never let a host that writes nothing leave the previous key's text behind.
        buffer_[0] = '\0';
        if (store_) store_->GetString(key, buffer_);
        buffer_[sizeof buffer_ - 1] = '\0';
        return buffer_;
    }
    bool HoldsValue(const char* key) { return Text(key)[0] != '\0'; }
    BOOL Bool(const char* key, BOOL defaultValue) {
        return store_ ? store_->GetBool(key, defaultValue) : defaultValue;
    }

private:
    IKpConfigStore* store_;
    char buffer_[IKpConfigStore::BufferSize] = {};
};

int StoredKeepCount(StoreReader& store) {
    const char* text = store.Text(KeyKeepXBackups);
    if (text[0] == '\0') return DefaultKeepXBackups;
    int count = IntegerValue(text);
    // A stored "5000" becomes 1000.
    return count > MaxKeepXBackups ? MaxKeepXBackups : count;
}

// An empty stored prefix cannot be told from a missing one, so both give the default.
void LoadPrefix(StoreReader& store, const char* key, const char* defaultPrefix, char (&prefix)[PathFieldSize]) {
    const char* text = store.Text(key);
    CopyCut(prefix, text[0] ? text : defaultPrefix);
}

// A program given on the command line is also switched on, whatever the store says, and its path
// is left as parsed.
void LoadExternalProgram(StoreReader& store, SettingsRecord& state) {
    if (state.progLocked) {
        state.startExtPrg = TRUE;
        return;
    }
    CopyCut(state.extPrgPath, store.Text(KeyExtPrgPath));
    state.startExtPrg = store.Bool(KeyStartExtPrg, DefaultStartExtPrg);
}

// A stored "Quillvane.BackupOnSave" decides alone, so a switch turned off from
// the menu stays off; only without it does the older key speak.
void LoadBackupOnSaveSwitch(StoreReader& store, const SettingsRecord& state, DWORD& backupOnSave) {
    if (!state.prfxsLocked && store.HoldsValue(KeyBackupOnSave)) {
        backupOnSave = store.Bool(KeyBackupOnSave, DefaultBackupOnSave);
        return;
    }
    // With the prefix unlocked, the older key decides here, and with neither key stored the switch
    // comes out on. Under a locked prefix, a switch already at 1 is left alone.
    if (!state.prfxsLocked || backupOnSave != 1) backupOnSave = store.Bool(KeyBackupsEnabled, DefaultBackupOnSave);
}

void LoadFromStore(StoreReader& store, SettingsRecord& state, DWORD& backupOnSave, DWORD& backupOnOpen) {
    // 0 marks a count not yet set. The command line turns a given 0 into 1, so its value is never
    // mistaken for unset.
    if (state.keepXBackups == 0) state.keepXBackups = StoredKeepCount(store);
    if (!state.prfxoLocked) LoadPrefix(store, KeyPrefixOnOpen, DefaultPrefixOnOpen, state.prefixOnOpen);
    if (!state.prfxsLocked) LoadPrefix(store, KeyPrefixOnSave, DefaultPrefixOnSave, state.prefixOnSave);
    LoadExternalProgram(store, state);
    if (!state.showLocked) state.showWindow = store.Bool(KeyShowWindow, DefaultShowWindow) > 0 ? TRUE : FALSE;
    LoadBackupOnSaveSwitch(store, state, backupOnSave);
    // Giving the open prefix on the command line turns backup on open on by itself, without asking
    // the store.
    backupOnOpen = state.prfxoLocked ? 1 : store.Bool(KeyBackupOnOpen, DefaultBackupOnOpen);
}

}  // namespace

void LoadSettings(DWORD& backupOnSave, DWORD& backupOnOpen) {
    SettingsRecord& state = GetSettings();
    RememberCommandLineDirectory(state);
    ParseCommandLine(state);
    ReadEnforcedKeys(state);
    SetEnvironmentValue(KeePassDirVariable, GetHostContext().keePassDir);
    HostRef<IKpConfigStore> config = OpenConfigForReading();
    StoreReader store(config.Get());
    LoadFromStore(store, state, backupOnSave, backupOnOpen);
}
