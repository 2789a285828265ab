// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/OptionsControls.h"

#include <vector>

#include "OptionsDialogRes.h"
#include "settings/SettingsRecord.h"

std::string ItemText(HWND dialog, int controlId) {
    char text[DialogTextSize];
    GetDlgItemTextA(dialog, controlId, text, sizeof text);
    return text;
}

std::string ListRowText(HWND list, int row) {
    // LB_GETTEXT knows no buffer size, so the row is read at its own length.
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length == LB_ERR) return std::string();
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence the extra byte.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    LRESULT copied = SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    if (copied == LB_ERR) return std::string();
    return std::string(text.data(), static_cast<size_t>(copied)).substr(0, DialogTextSize - 1);
}

void EnableItem(HWND dialog, int controlId, bool enabled) {
    EnableWindow(GetDlgItem(dialog, controlId), enabled ? TRUE : FALSE);
}

bool IsItemChecked(HWND dialog, int controlId) {
    return IsDlgButtonChecked(dialog, controlId) == BST_CHECKED;
}

void EnableProgramControls(HWND dialog, bool programOn) {
    const SettingsRecord& state = GetSettings();
    EnableItem(dialog, IDC_PROGRAM_EDIT, programOn && !state.progFixed);
    EnableItem(dialog, IDC_PROGRAM_BROWSE, programOn && !state.progFixed);
    if (!state.showLocked) EnableItem(dialog, IDC_SHOW_WINDOW, programOn && !state.showFixed);
}

namespace {

const char EndingProperty[] = "Quillvane.Ending";
const char ListedRowsProperty[] = "Quillvane.ListedRows";

}  // namespace

void EndOptionsDialog(HWND dialog, INT_PTR result) {
    // The mark goes on first, since EndDialog can move the focus and so raise EN_KILLFOCUS before
    // it returns. The value 1 only has to differ from null.
    SetPropA(dialog, EndingProperty, reinterpret_cast<HANDLE>(1));
    EndDialog(dialog, result);
}

bool IsOptionsDialogEnding(HWND dialog) {
    return GetPropA(dialog, EndingProperty) != nullptr;
}

void ForgetOptionsDialogEnding(HWND dialog) {
    RemovePropA(dialog, EndingProperty);
}

void RememberListedDestinationCount(HWND dialog, int rows) {
    SetPropA(dialog, ListedRowsProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(rows)));
}

int ListedDestinationCount(HWND dialog) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(dialog, ListedRowsProperty)));
}

void ForgetListedDestinationCount(HWND dialog) {
    RemovePropA(dialog, ListedRowsProperty);
}
