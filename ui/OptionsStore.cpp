#include "ui/OptionsStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "OptionsDialogRes.h"
#include "text/FormatText.h"
#include "host/HostObjects.h"
#include "host/PluginState.h"
#include "settings/SettingKeys.h"
#include "ui/OptionsControls.h"
#include "ui/OptionsDialog.h"

namespace {

void StoreDestination(IKpConfigStore& config, int number, const char* text) {
    char key[40];
    FormatText(key, DestinationKeyFormat, number);
    config.SetString(key, text);
}

// Rows go under keys 1..n; keys of removed rows, up to the rows listed at
// opening, lose their value; keys above those are never touched.
void StoreDestinations(HWND dialog, IKpConfigStore& config) {
    HWND list = GetDlgItem(dialog, IDC_DESTINATION_LIST);
    int rows = static_cast<int>(std::max<LRESULT>(SendMessageA(list, LB_GETCOUNT, 0, 0), 0));
    for (int row = 0; row < rows; ++row) StoreDestination(config, row + 1, ListRowText(list, row).c_str());
    for (int number = rows + 1; number <= listedDestinationCount; ++number) StoreDestination(config, number, nullptr);
}

// The unsigned decimal number at the start of the text, after blanks:
// none or 0 gives 1, and anything above 99 gives 99, however many digits.
int KeepCountFromText(const char* text) {
    while (*text == ' ') ++text;
    int value = 0;
    for (; isdigit(static_cast<unsigned char>(*text)); ++text) value = std::min(value * 10 + (*text - '0'), MaxKeepCount + 1);
    return value == 0 ? 1 : std::min(value, MaxKeepCount);
}

void StoreKeepCount(HWND dialog, IKpConfigStore& config, PluginState& state) {
    state.keepXBackups = KeepCountFromText(ItemText(dialog, IDC_KEEP_COUNT).c_str());
    char text[16];
    FormatText(text, "%d", state.keepXBackups);
    config.SetString(KeyKeepXBackups, text);
}

// The edit's text cut to the field's 259 characters, stored as it stands.
void StoreText(HWND dialog, int controlId, IKpConfigStore& config, const char* key, char (&field)[PathFieldSize]) {
    GetDlgItemTextA(dialog, controlId, field, PathFieldSize);
    config.SetString(key, field);
}

void StoreCheck(HWND dialog, int controlId, IKpConfigStore& config, const char* key, BOOL& field) {
    field = IsItemChecked(dialog, controlId) ? TRUE : FALSE;
    config.SetBool(key, field);
}

}  // namespace

void StoreOptions(HWND dialog) {
    // Without a store OK changes nothing, so PluginState never runs ahead of it.
    HostRef<IKpConfigStore> config = OpenConfigForWriting();
    if (!config) return;
    PluginState& state = GetState();
    if (!state.destLocked) StoreDestinations(dialog, *config.Get());
    if (!state.cntLocked) StoreKeepCount(dialog, *config.Get(), state);
    if (!state.prfxoLocked) StoreText(dialog, IDC_PREFIX_ON_OPEN, *config.Get(), KeyPrefixOnOpen, state.prefixOnOpen);
    if (!state.prfxsLocked) StoreText(dialog, IDC_PREFIX_ON_SAVE, *config.Get(), KeyPrefixOnSave, state.prefixOnSave);
    if (!state.progLocked) {
        StoreCheck(dialog, IDC_START_PROGRAM, *config.Get(), KeyStartExtPrg, state.startExtPrg);
        StoreText(dialog, IDC_PROGRAM_EDIT, *config.Get(), KeyExtPrgPath, state.extPrgPath);
    }
    // Stored also while the box is disabled because the program is off.
    if (!state.showLocked) StoreCheck(dialog, IDC_SHOW_WINDOW, *config.Get(), KeyShowWindow, state.showWindow);
}
