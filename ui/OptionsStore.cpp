// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/OptionsStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "OptionsDialogRes.h"
#include "host/HostObjects.h"
#include "host/ModalBox.h"
#include "settings/SettingsRecord.h"
#include "text/FormatText.h"
#include "settings/SettingKeys.h"
#include "ui/OptionsControls.h"

namespace {

// The host's store as OK writes to it, remembering the first key it did not
// keep; without a store object no key is kept.
class SettingWriter {
public:
    explicit SettingWriter(IKpConfigStore* config) : config_(config) {}

    void SetString(const char* key, const char* value) { Note(config_ && config_->SetString(key, value), key); }
    void SetBool(const char* key, BOOL value) { Note(config_ && config_->SetBool(key, value), key); }
    const std::string& FirstFailedKey() const { return firstFailedKey_; }

private:
    void Note(bool stored, const char* key) {
        if (!stored && firstFailedKey_.empty()) firstFailedKey_ = key;
    }

    IKpConfigStore* config_;
    std::string firstFailedKey_;
};

void StoreDestination(SettingWriter& config, int number, const char* text) {
    char key[40];
    FormatText(key, DestinationKeyFormat, number);
    config.SetString(key, text);
}

// Rows go under keys 1..n; keys of removed rows, up to the rows listed at
// opening, lose their value; keys above those are never touched.
void StoreDestinations(HWND dialog, int listedRows, SettingWriter& config) {
    HWND list = GetDlgItem(dialog, IDC_DESTINATION_LIST);
    int rows = static_cast<int>(std::max<LRESULT>(SendMessageA(list, LB_GETCOUNT, 0, 0), 0));
    for (int row = 0; row < rows; ++row) StoreDestination(config, row + 1, ListRowText(list, row).c_str());
    for (int number = rows + 1; number <= listedRows; ++number) StoreDestination(config, number, nullptr);
}

// The unsigned decimal number at the start of the text, after blanks:
// none or 0 gives 1, and anything above 99 gives 99, however many digits.
int KeepCountFromText(const char* text) {
    while (*text == ' ') ++text;
    int value = 0;
    for (; isdigit(static_cast<unsigned char>(*text)); ++text) value = std::min(value * 10 + (*text - '0'), MaxKeepCount + 1);
    return value == 0 ? 1 : std::min(value, MaxKeepCount);
}

void StoreKeepCount(HWND dialog, SettingWriter& config, SettingsRecord& state) {
    state.keepXBackups = KeepCountFromText(ItemText(dialog, IDC_KEEP_COUNT).c_str());
    char text[16];
    FormatText(text, "%d", state.keepXBackups);
    config.SetString(KeyKeepXBackups, text);
}

// The edit's text cut to the field's 259 characters, stored as it stands.
void StoreText(HWND dialog, int controlId, SettingWriter& config, const char* key, char (&field)[PathFieldSize]) {
    GetDlgItemTextA(dialog, controlId, field, PathFieldSize);
    config.SetString(key, field);
}

void StoreCheck(HWND dialog, int controlId, SettingWriter& config, const char* key, BOOL& field) {
    field = IsItemChecked(dialog, controlId) ? TRUE : FALSE;
    config.SetBool(key, field);
}

// Every setting the user may change into `state` and `config`; the first key not kept.
std::string StoreSettings(HWND dialog, int listedRows, IKpConfigStore* store, SettingsRecord& state) {
    SettingWriter config(store);
    if (state.MayChangeDestinations()) StoreDestinations(dialog, listedRows, config);
    if (state.MayChangeKeepCount()) StoreKeepCount(dialog, config, state);
    if (state.MayChangePrefixOnOpen()) StoreText(dialog, IDC_PREFIX_ON_OPEN, config, KeyPrefixOnOpen, state.prefixOnOpen);
    if (state.MayChangePrefixOnSave()) StoreText(dialog, IDC_PREFIX_ON_SAVE, config, KeyPrefixOnSave, state.prefixOnSave);
    if (state.MayChangeStartProgram()) StoreCheck(dialog, IDC_START_PROGRAM, config, KeyStartExtPrg, state.startExtPrg);
    if (state.MayChangeProgramPath()) StoreText(dialog, IDC_PROGRAM_EDIT, config, KeyExtPrgPath, state.extPrgPath);
    // Stored also while the box is disabled because the program is off.
    if (state.MayChangeShowWindow()) StoreCheck(dialog, IDC_SHOW_WINDOW, config, KeyShowWindow, state.showWindow);
    return config.FirstFailedKey();
}

}  // namespace

void StoreOptions(HWND dialog, int listedRows) {
    std::string failedKey;
    {
        HostRef<IKpConfigStore> config = OpenConfigForWriting();
        // Without a store OK changes nothing, so the settings record never
        // runs ahead of it: the settings go into a scratch record.
        SettingsRecord scratch = GetSettings();
        failedKey = StoreSettings(dialog, listedRows, config.Get(), config ? GetSettings() : scratch);
    }
    // As the menu's switches do, after the store object is given back.
    if (!failedKey.empty()) ShowStoreFailure(dialog, failedKey.c_str());
}
