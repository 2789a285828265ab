// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/OptionsDialog.h"

#include <string>

#include "OptionsDialogRes.h"
#include "host/HostObjects.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "settings/DestinationList.h"
#include "settings/EnforcedKeys.h"
#include "settings/SettingKeys.h"
#include "text/FormatText.h"
#include "ui/OptionsCommands.h"
#include "ui/OptionsControls.h"

namespace {

constexpr size_t DialogFailureTextSize = 100;

struct ControlText {
    int controlId;
    UINT number;
    const char* key;
};

// In the order the labels are set; the group box keeps no text.
const ControlText controlTexts[] = {
    {IDC_DESTINATION_LABEL, 40001, "SD_DESTINATION"},
    {IDC_LIST_LABEL, 40002, "SD_LISTDESC"},
    {IDC_ADD, 40003, "SD_ADD"},
    {IDC_REMOVE, 40004, "SD_REMOVE"},
    {IDC_KEEP_COUNT_LABEL, 40005, "SD_NUMBACK"},
    {IDC_PREFIX_ON_OPEN_LABEL, 40038, "SD_OPENPRFX"},
    {IDC_PREFIX_ON_SAVE_LABEL, 40039, "SD_SAVEPRFX"},
    {IDC_START_PROGRAM, 40006, "SD_STARTPRG"},
    {IDC_SHOW_WINDOW, 40007, "SD_SHOWWND"},
    {IDC_OK, 40008, "SD_OK"},
    {IDC_CANCEL, 40009, "SD_CANCEL"},
};

// The rows as the destination list gives them, at most 99.  Without a
// configuration object the list stays empty.
int ListDestinations(HWND dialog) {
    // With 0 rows recorded, a later OK finds no old keys to clear.
    if (!OpenConfigForReading()) return 0;
    HWND list = GetDlgItem(dialog, IDC_DESTINATION_LIST);
    int rows = 0;
    // A cursor of its own: a run under way keeps its place in the list.
    DestinationCursor cursor;
    // An empty text marks the end of the list. The limit is tested after the fetch, so a full list
    // discards one more destination, which moves only this local cursor.
    for (std::string text = cursor.NextDestination(); !text.empty() && rows < MaxListedDestinations;
         text = cursor.NextDestination()) {
        // LB_ADDSTRING gives the new row's index, or a negative value on failure. A row that was
        // not added is left out of the count, and the loop goes on with the next.
        if (SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())) >= 0) ++rows;
    }
    return rows;
}

void ShowSettings(HWND dialog, const SettingsRecord& state) {
    SetDlgItemInt(dialog, IDC_KEEP_COUNT, static_cast<UINT>(state.keepXBackups), FALSE);
    SetDlgItemTextA(dialog, IDC_PREFIX_ON_OPEN, state.prefixOnOpen);
    SetDlgItemTextA(dialog, IDC_PREFIX_ON_SAVE, state.prefixOnSave);
    SetDlgItemTextA(dialog, IDC_PROGRAM_EDIT, state.extPrgPath);
}

void ShowProgramChoice(HWND dialog, const SettingsRecord& state) {
    if (state.progLocked) {
        CheckDlgButton(dialog, IDC_START_PROGRAM, BST_CHECKED);
        EnableItem(dialog, IDC_START_PROGRAM, false);
        EnableItem(dialog, IDC_PROGRAM_EDIT, false);
        EnableItem(dialog, IDC_PROGRAM_BROWSE, false);
        return;
    }
    CheckDlgButton(dialog, IDC_START_PROGRAM, state.startExtPrg ? BST_CHECKED : BST_UNCHECKED);
    EnableItem(dialog, IDC_START_PROGRAM, state.MayChangeStartProgram());
    EnableProgramControls(dialog, state.startExtPrg != FALSE);
}

// Fields fixed by the command line or the administrator cannot be changed;
// prefixes from the command line stay editable, OK only leaves them unstored.
void ApplyLocks(HWND dialog, const SettingsRecord& state) {
    EnableItem(dialog, IDC_ADD, state.MayChangeDestinations());
    EnableItem(dialog, IDC_REMOVE, state.MayChangeDestinations());
    EnableItem(dialog, IDC_KEEP_COUNT, state.MayChangeKeepCount());
    EnableItem(dialog, IDC_PREFIX_ON_OPEN, !state.prfxoFixed);
    EnableItem(dialog, IDC_PREFIX_ON_SAVE, !state.prfxsFixed);
    EnableItem(dialog, IDC_SHOW_WINDOW, state.MayChangeShowWindow());
}

// One line left of OK, in the dialog's font, made only when it has something to say.
void ShowEnforcedNote(HWND dialog, const SettingsRecord& state) {
    if (!state.DialogShowsEnforced()) return;
    RECT place{EnforcedNoteX, EnforcedNoteY, EnforcedNoteX + EnforcedNoteWidth, EnforcedNoteY + EnforcedNoteHeight};
    MapDialogRect(dialog, &place);
    HWND note = CreateWindowExA(0, "STATIC", LoadText(40040, "SD_ENFORCED"), WS_CHILD | WS_VISIBLE | SS_LEFT,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_ENFORCED_NOTE)),
                                GetHostContext().moduleHandle, nullptr);
    if (note) SendMessageA(note, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
}

void TellAboutLocks(HWND dialog, const SettingsRecord& state) {
    // Locked prefixes alone bring up no message.
    if (state.destLocked || state.progLocked || state.cntLocked || state.showLocked)
        ShowBox(dialog, LoadText(40023, "SM_PARAMLCKD"), MB_OK | MB_ICONINFORMATION);
}

void FillOptionsDialog(HWND dialog) {
    SettingsRecord& state = GetSettings();
    LocaliseOptionsLabels(dialog);
    ReadEnforcedDestinations(state);
    RememberListedDestinationCount(dialog, ListDestinations(dialog));
    ShowSettings(dialog, state);
    ApplyLocks(dialog, state);
    ShowProgramChoice(dialog, state);
    CheckDlgButton(dialog, IDC_SHOW_WINDOW, state.showWindow ? BST_CHECKED : BST_UNCHECKED);
    ShowEnforcedNote(dialog, state);
    TellAboutLocks(dialog, state);
}

// A dialog the platform could not create is no silent nothing.
void ReportDialogFailure(HWND parent, DWORD error) {
    char text[DialogFailureTextSize];
    FormatText(text, "The options dialog could not be opened (error %lu).", error);
    ShowBox(parent, text, MB_OK | MB_ICONERROR);
}

}  // namespace

void LocaliseOptionsLabels(HWND dialog) {
    SetWindowTextA(dialog, LoadText(40000, "SD_TITLE"));
    for (const ControlText& label : controlTexts)
        SendDlgItemMessageA(dialog, label.controlId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(LoadText(label.number, label.key)));
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    try {
        switch (message) {
            case WM_INITDIALOG:
                FillOptionsDialog(dialog);
                return TRUE;
            case WM_COMMAND:
                return OnOptionsCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            case WM_CLOSE:
                EndOptionsDialog(dialog, 0);
                return TRUE;
            case WM_NCDESTROY:
                ForgetOptionsDialogEnding(dialog);
                ForgetListedDestinationCount(dialog);
                return FALSE;
            default:
                return FALSE;
        }
    } catch (...) {
        // The message counts as handled; nothing may unwind into the platform.
        return TRUE;
    }
}

INT_PTR ShowOptionsDialog(HWND parent) {
    INT_PTR result;
    DWORD error;
    {
        DisplayedDialog shown;
        result = DialogBoxParamA(GetHostContext().moduleHandle, MAKEINTRESOURCEA(IDD_OPTIONS), parent, OptionsDialogProc, 0);
        // Read before the block ends, because the destructor of `shown` could change the thread's
        // last error.
        error = GetLastError();
    }
    // DialogBoxParamA gives -1 when the dialog could not be created.
    if (result == -1) ReportDialogFailure(parent, error);
    // The caller gets 0 whether the dialog ended by OK, by Cancel or not at all.
    return 0;
}
