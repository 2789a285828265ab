// SPDX-License-Identifier: GPL-2.0-or-later
#include "plugin/QuillvaneImpl.h"

#include <cstring>
#include <string>

#include "backup/BackupRun.h"
#include "text/AnsiText.h"
#include "host/HostObjects.h"
#include "host/LocalisedText.h"
#include "plugin/CopyInUse.h"
#include "plugin/MenuCommands.h"
#include "host/ModalBox.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "settings/Settings.h"
#include "ui/OptionsDialog.h"
#include "ui/ProgressWindow.h"

CQuillvaneImpl* thePlugin = nullptr;

namespace {

const char emptyMenuText[] = "";

// Entries 2 and 6 are not assigned, so they keep zero flags and the empty text. Both switches stay
// 0 until MsgInitialise loads them.
void FillMenuTable() {
    memset(menuTable, 0, sizeof menuTable);
    for (PluginMenuItem& item : menuTable) item.text = emptyMenuText;
    menuTable[0] = {MenuSubmenuStart, 0, 0, LoadText(40029, "S_PLGNAME"), 0, 0};
    // Greyed because no database is open yet; MsgDatabaseOpened clears the flag and
    // MsgDatabaseClosed sets it again.
    menuTable[1] = {MenuGreyed, 0, 36, LoadText(40030, "S_MNU1"), 0, 0};
    menuTable[3] = {MenuCheckBox, 0, 0, LoadText(40031, "S_MNU3"), 0, 0};
    menuTable[4] = {MenuCheckBox, 0, 0, LoadText(40032, "S_MNU4"), 0, 0};
    menuTable[5] = {0, 0, 5, LoadText(40033, "S_MNU5"), 0, 0};
    menuTable[7] = {0, 0, 23, LoadText(40034, "S_MNU7"), 0, 0};
    menuTable[8].flags = MenuSubmenuEnd;
}

// Valid only for messages whose argument is a path: the two save messages and MsgBackupNow. The
// sender's text must live until OnMessage returns.
const char* PathArgument(LPARAM first) {
    return reinterpret_cast<const char*>(first);
}

// Runs before each opening of the options dialog, so DBDIR follows the database that is open at
// that moment.
void SetDatabaseDirectory() {
    char directory[PathFieldSize];
    CopyCut(directory, DirectoryPart(HostDatabasePath()).c_str());
    SetEnvironmentValue("DBDIR", directory);
}

// The host's plug-in list sends 2 and 3 with its own window, which must then
// own what they show; the plug-in's own menu sends them with 0.
HWND OwnerFor(LPARAM first, HWND mainWindow) {
    // Both 0 and a handle whose window is gone fall back to the main window.
    HWND window = reinterpret_cast<HWND>(first);
    return window && IsWindow(window) ? window : mainWindow;
}

// Each run has a window of its own: a run may start inside another's loop.
void BackUp(bool showResult, const char* databasePath, const char* prefix) {
    ProgressWindow window;
    RunBackup(showResult, databasePath, prefix, window);
}

void ShowAbout(HWND owner) {
    ShowBox(owner, LoadText(40015, "SM_ABOUT"), MB_OK | MB_ICONINFORMATION);
}

void Dispatch(HWND mainWindow, DWORD code, LPARAM first) {
    SettingsRecord& state = GetSettings();
    switch (code) {
        case MsgMenuCommand:
            OnMenuCommand(static_cast<DWORD>(first));
            break;
        case MsgShowConfiguration:
            SetDatabaseDirectory();
            ShowOptionsDialog(OwnerFor(first, mainWindow));
            break;
        case MsgShowAbout:
            ShowAbout(OwnerFor(first, mainWindow));
            break;
        case MsgDatabaseSaved:
        case MsgDatabaseSavedAs:
            if (menuTable[EntryBackupOnSave].state != 0) BackUp(false, PathArgument(first), state.prefixOnSave);
            break;
        case MsgDatabaseClosed:
            menuTable[EntryBackupNow].flags = MenuGreyed;
            break;
        case MsgDatabaseOpened: {
            // `first` points at the database's header record, never at its path.
            menuTable[EntryBackupNow].flags = 0;
            std::string path = HostDatabasePath();
            if (menuTable[EntryBackupOnOpen].state == 1) BackUp(false, path.c_str(), state.prefixOnOpen);
            break;
        }
        case MsgInitialise:
            LoadSettings(menuTable[EntryBackupOnSave].state, menuTable[EntryBackupOnOpen].state);
            ShowFixedSwitches();
            // Every copy the host found has been loaded by now.
            TellOfIgnoredCopies(mainWindow);
            break;
        case MsgBackupNow:
            BackUp(true, PathArgument(first), state.prefixOnSave);
            break;
        default:
            break;
    }
}

}  // namespace

bool IsPluginInterface(REFIID iid) {
    return IsEqualGUID(iid, IID_IKpUnknown) || IsEqualGUID(iid, IID_IKpPlugin);
}

// The count starts at 1, so the creator already owns a reference and must release it.
CQuillvaneImpl::CQuillvaneImpl() : refCount(1) {
    IKpHostApi* host = GetHostContext().hostApi;
    // Must come before FillMenuTable, which loads its captions as texts of the selected language.
    SelectLanguageFile(host ? host->GetLanguageName() : "");
    FillMenuTable();
}

// Clears the global only if it still points here, so destroying one object cannot disconnect
// another. SendToPlugin tests it for null.
CQuillvaneImpl::~CQuillvaneImpl() {
    if (thePlugin == this) thePlugin = nullptr;
}

// A successful call adds a reference that the caller must release; an unknown interface sets the
// result to null.
HRESULT __stdcall CQuillvaneImpl::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (!IsPluginInterface(iid)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IKpPlugin*>(this);
    AddRef();
    return S_OK;
}

ULONG __stdcall CQuillvaneImpl::AddRef() {
    return ++refCount;
}

ULONG __stdcall CQuillvaneImpl::Release() {
    // Kept in a local because the member no longer exists once the object has deleted itself.
    ULONG count = --refCount;
    if (count == 0) delete this;
    return count;
}

// The answer is TRUE even for an unknown code or a handler that threw, so the host cannot learn of
// a failure here.
BOOL __stdcall CQuillvaneImpl::OnMessage(DWORD code, LPARAM first, LPARAM) {
    try {
        Dispatch(HostMainWindow(), code, first);
    } catch (...) {
        // A failure inside a handler must never unwind into the host.
    }
    return TRUE;
}

const char* __stdcall CQuillvaneImpl::GetProperty(const char* name) {
    if (name && strcmp(name, "CommandLineArgPrefix") == 0) return "quillvane.";
    return nullptr;
}

HRESULT __stdcall CQuillvaneImpl::SetProperty(const char*, const char*) {
    return E_FAIL;
}

DWORD __stdcall CQuillvaneImpl::GetMenuItemCount() {
    return MenuEntryCount;
}

// Hands out the live array rather than a copy, so later changes of flags and switches show through
// the same pointer.
PluginMenuItem* __stdcall CQuillvaneImpl::GetMenuItems() {
    return menuTable;
}
