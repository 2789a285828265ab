// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstddef>
#include <string>

#include "OptionsDialogRes.h"
#include "settings/AbsolutePath.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingKeys.h"
#include "text/AnsiText.h"
#include "text/ExpandVariables.h"
#include "ui/OptionsCommands.h"
#include "ui/OptionsControls.h"
#include "ui/OptionsStore.h"
#include "ui/RelativePath.h"

namespace {

// The structure without its trailing reserved fields and extended flags, a
// size every version of the platform's file-open dialog accepts.
constexpr DWORD OpenFileNameSize = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
static_assert(OpenFileNameSize == 76, "file-open structure of the old layout");

void ShowCommandMessage(HWND dialog, const char* text) {
    ShowBox(dialog, text, MB_OK);
}

HWND DestinationList(HWND dialog) {
    return GetDlgItem(dialog, IDC_DESTINATION_LIST);
}

void CopySelectedRow(HWND dialog) {
    HWND list = DestinationList(dialog);
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) return;
    SetDlgItemTextA(dialog, IDC_DESTINATION_EDIT, ListRowText(list, static_cast<int>(row)).c_str());
}

// The edit's text as it stands, appended at the end; the same text may be
// added twice.
void AddRow(HWND dialog) {
    HWND list = DestinationList(dialog);
    LRESULT rows = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (rows == LB_ERR) return;
    if (rows >= MaxListedDestinations) {
        ShowCommandMessage(dialog, LoadText(40024, "SM_MAXBACK"));
        return;
    }
    std::string text = ItemText(dialog, IDC_DESTINATION_EDIT);
    if (!text.empty()) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// A press of the mouse on a push button moves the focus there before the
// button sees the click; by the time the edit reports its focus loss, that
// button has the focus.  Its id, or 0 when no push button is being pressed.
int PushButtonBeingPressed(HWND dialog) {
    if (GetKeyState(VK_LBUTTON) >= 0) return 0;
    HWND focus = GetFocus();
    if (!focus || GetParent(focus) != dialog) return 0;
    LRESULT code = SendMessageA(focus, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(focus) : 0;
}

// A question raised by a press on a push button takes the press, and the
// button never reports its click: its command is carried out here, on the
// text as answered.
void LeaveEdit(HWND dialog, int editId) {
    int pressed = PushButtonBeingPressed(dialog);
    if (OfferRelativePath(dialog, ItemText(dialog, editId).c_str(), editId) && pressed != 0)
        OnOptionsCommand(dialog, pressed, BN_CLICKED);
}

void RemoveSelectedRow(HWND dialog) {
    HWND list = DestinationList(dialog);
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) {
        ShowCommandMessage(dialog, LoadText(40025, "SM_NOSEL"));
        return;
    }
    SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

LPITEMIDLIST ChooseFolder(BROWSEINFOA& browse) {
    DisplayedDialog shown;
    return SHBrowseForFolderA(&browse);
}

bool ChooseFile(OPENFILENAMEA& open) {
    DisplayedDialog shown;
    return GetOpenFileNameA(&open) != FALSE;
}

// The shell's folder browser at its default place, any item choosable.  An
// item without a file-system path leaves the destination edit as it is.
void BrowseForDestination(HWND dialog) {
    char displayName[MAX_PATH];
    BROWSEINFOA browse{};
    browse.hwndOwner = dialog;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = LoadText(40010, "SD_BRWSFLD");
    LPITEMIDLIST item = ChooseFolder(browse);
    if (!item) return;
    char path[DialogTextSize] = "";
    if (SHGetPathFromIDListA(item, path)) OfferRelativePath(dialog, path, IDC_DESTINATION_EDIT);
    CoTaskMemFree(item);
}

// Opens at the program the edit names, with its %NAME% references expanded
// and a relative path taken from the folder the backup run starts it from.
void BrowseForProgram(HWND dialog) {
    char path[PathFieldSize];
    std::string program = ExpandVariables(ItemText(dialog, IDC_PROGRAM_EDIT).c_str());
    CopyCut(path, AbsolutePath(program, GetSettings().progLocked != FALSE).c_str());
    OPENFILENAMEA open{};
    open.lStructSize = OpenFileNameSize;
    open.hwndOwner = dialog;
    open.lpstrFilter = "All Files(*.*)\0*.*\0";
    open.lpstrFile = path;
    open.nMaxFile = sizeof path;
    open.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (ChooseFile(open)) OfferRelativePath(dialog, path, IDC_PROGRAM_EDIT);
}

}  // namespace

BOOL OnOptionsCommand(HWND dialog, int commandId, int notification) {
    switch (commandId) {
        case IDC_DESTINATION_EDIT:
        case IDC_PROGRAM_EDIT:
            if (notification == EN_KILLFOCUS && !IsOptionsDialogEnding(dialog)) LeaveEdit(dialog, commandId);
            break;
        case IDC_DESTINATION_BROWSE:
            BrowseForDestination(dialog);
            break;
        case IDC_DESTINATION_LIST:
            if (notification == LBN_SELCHANGE) CopySelectedRow(dialog);
            break;
        case IDC_ADD:
            AddRow(dialog);
            break;
        case IDC_REMOVE:
            RemoveSelectedRow(dialog);
            break;
        case IDC_OK:
            StoreOptions(dialog, ListedDestinationCount(dialog));
            EndOptionsDialog(dialog, IDC_OK);
            break;
        case IDC_CANCEL:
            EndOptionsDialog(dialog, IDC_CANCEL);
            break;
        case IDC_START_PROGRAM:
            EnableProgramControls(dialog, IsItemChecked(dialog, IDC_START_PROGRAM));
            break;
        case IDC_PROGRAM_BROWSE:
            BrowseForProgram(dialog);
            break;
        default:
            // Among them IDCANCEL, which Escape sends: the dialog stays open.
            break;
    }
    return TRUE;
}
