// SPDX-License-Identifier: GPL-2.0-or-later
// The binary contract between Quillvane.dll and a KeePass 1.x host.
//
// Lifecycle: the host loads the DLL (DllMain stores the module handle), calls
// KpInitializeLibrary, then KpCreateInstance, which queries the host for
// IKpHostApi (the plug-in keeps that one reference) and hands out the plug-in
// object with a reference count of 1 that belongs to the host.  The host reads
// the menu and properties and sends messages through OnMessage, many it does
// not expect to be handled; at shutdown its one Release destroys the object and
// KpReleaseLibrary releases IKpHostApi.
//
// Ownership: every out-parameter object (void** / IKpPlugin**) is AddRef'ed for
// the caller, who releases it.  Texts returned by host operations belong to the
// host and stay readable only while the object that returned them is held.
// The three exports are __cdecl (the host calls them through C-convention
// pointers and pops the arguments itself); every interface operation is
// __stdcall, and reserved slots are kept so positions line up.  The host
// loads only a DLL whose version resource names it a "KeePass Plugin"
// (res/Version.rc).
#pragma once

#include <windows.h>

struct IKpUnknown {
    virtual HRESULT __stdcall QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG __stdcall AddRef() = 0;
    virtual ULONG __stdcall Release() = 0;
};

struct PluginMenuItem {
    DWORD flags;
    DWORD state;
    DWORD icon;
    const char* text;
    DWORD commandId;  // written by the host before it sends message code 1
    DWORD reserved;
};
static_assert(sizeof(PluginMenuItem) == 24, "menu entry layout is shared with the host");

enum PluginMenuFlags : DWORD {
    MenuCheckBox = 1,
    MenuGreyed = 2,
    MenuSubmenuStart = 4,
    MenuSubmenuEnd = 8,
};

struct IKpPlugin : IKpUnknown {
    virtual BOOL __stdcall OnMessage(DWORD code, LPARAM first, LPARAM second) = 0;
    virtual const char* __stdcall GetProperty(const char* name) = 0;
    virtual HRESULT __stdcall SetProperty(const char* name, const char* value) = 0;
    virtual DWORD __stdcall GetMenuItemCount() = 0;
    virtual PluginMenuItem* __stdcall GetMenuItems() = 0;
};

struct IKpHostApi : IKpUnknown {
    virtual HRESULT __stdcall CreateInstance(REFCLSID clsid, REFIID iid, void** object) = 0;
    virtual HRESULT __stdcall Reserved4() = 0;
    virtual HRESULT __stdcall QueryInstance(REFCLSID clsid, REFIID iid, void** object) = 0;
    virtual HRESULT __stdcall Reserved6() = 0;
    virtual HRESULT __stdcall Reserved7() = 0;
    virtual HRESULT __stdcall Reserved8() = 0;
    virtual HRESULT __stdcall Reserved9() = 0;
    virtual HRESULT __stdcall Reserved10() = 0;
    virtual HRESULT __stdcall Reserved11() = 0;
    virtual HRESULT __stdcall Reserved12() = 0;
    virtual HWND __stdcall GetMainWindowHandle() = 0;
    virtual HRESULT __stdcall Reserved14() = 0;
    virtual const char* __stdcall GetLanguageName() = 0;
    virtual HRESULT __stdcall Reserved16() = 0;
    virtual HRESULT __stdcall Reserved17() = 0;
    virtual HRESULT __stdcall Reserved18() = 0;
    virtual HRESULT __stdcall Reserved19() = 0;
    virtual const char* __stdcall GetDatabasePath() = 0;
    virtual HRESULT __stdcall Reserved21() = 0;
    virtual HRESULT __stdcall Reserved22() = 0;
    virtual HRESULT __stdcall Reserved23() = 0;
    virtual HRESULT __stdcall Reserved24() = 0;
    // Whether the host counts a modal dialog as shown.
    virtual BOOL __stdcall IsDisplayingDialog() = 0;
    // TRUE adds one to the host's count of modal dialogs shown, FALSE takes one
    // away; the calls pair.  While the count is above 0 the host's idle lock
    // waits.
    virtual HRESULT __stdcall SetDisplayDialog(BOOL shown) = 0;
    virtual HRESULT __stdcall Reserved27() = 0;
    virtual HRESULT __stdcall Reserved28() = 0;
    virtual HRESULT __stdcall Reserved29() = 0;
    virtual HRESULT __stdcall Reserved30() = 0;
    virtual HRESULT __stdcall Reserved31() = 0;
    virtual HRESULT __stdcall SetStatusText(const char* text) = 0;
};

// One object per CreateInstance call; the class id decides reading or writing.
struct IKpConfigStore : IKpUnknown {
    static constexpr size_t BufferSize = 2048;
    // The buffer always receives a terminated text, empty when the key has no value.
    virtual BOOL __stdcall GetString(const char* key, char* buffer) = 0;
    // A null value leaves the key with no value.
    virtual BOOL __stdcall SetString(const char* key, const char* value) = 0;
    virtual BOOL __stdcall GetBool(const char* key, BOOL defaultValue) = 0;
    virtual BOOL __stdcall SetBool(const char* key, BOOL value) = 0;
};

// Option names are full names without the dash: "quillvane.dest:".
struct IKpCommandLineArgs : IKpUnknown {
    virtual HRESULT __stdcall Reserved3() = 0;
    virtual const char* __stdcall GetExecutablePath() = 0;
    virtual const char* __stdcall GetOption(const char* name) = 0;
    virtual const char* __stdcall GetOptionAt(const char* name, DWORD index) = 0;
    virtual HRESULT __stdcall Reserved7() = 0;
    // The argument as typed, dash included, for messages; null when absent.
    virtual const char* __stdcall GetArgumentText(const char* name, DWORD index) = 0;
};

// ValidatePath flags: 2 and 4 narrow 1, which alone accepts a file or a directory.
enum PathValidation : DWORD {
    PathExists = 1,
    PathIsDirectory = 2,
    PathIsFile = 4,
    PathUsableOnCommandLine = 8,  // none of < > " / | ? * and no control character
    PathDirectoryExists = PathExists | PathIsDirectory,
};

struct IKpPathUtilities : IKpUnknown {
    virtual HRESULT __stdcall Reserved3() = 0;
    virtual HRESULT __stdcall Reserved4() = 0;
    virtual HRESULT __stdcall Reserved5() = 0;
    virtual HRESULT __stdcall Reserved6() = 0;
    virtual HRESULT __stdcall Reserved7() = 0;
    virtual HRESULT __stdcall Reserved8() = 0;
    virtual HRESULT __stdcall Reserved9() = 0;
    virtual HRESULT __stdcall Reserved10() = 0;
    virtual HRESULT __stdcall Reserved11() = 0;
    virtual HRESULT __stdcall Reserved12() = 0;
    virtual HRESULT __stdcall Reserved13() = 0;
    virtual HRESULT __stdcall Reserved14() = 0;
    virtual HRESULT __stdcall Reserved15() = 0;
    virtual HRESULT __stdcall Reserved16() = 0;
    virtual HRESULT __stdcall Reserved17() = 0;
    virtual HRESULT __stdcall Reserved18() = 0;
    virtual HRESULT __stdcall Reserved19() = 0;
    virtual HRESULT __stdcall Reserved20() = 0;
    virtual HRESULT __stdcall Reserved21() = 0;
    virtual BOOL __stdcall ValidatePath(const char* path, DWORD flags) = 0;
    virtual HRESULT __stdcall Reserved23() = 0;
    // 0 on success; creates missing parents.
    virtual HRESULT __stdcall CreateDirectoryTree(const char* path, DWORD flags) = 0;
};

// Message codes the host sends to OnMessage.
enum HostMessage : DWORD {
    MsgMenuCommand = 1,
    MsgShowConfiguration = 2,
    MsgShowAbout = 3,
    MsgDatabaseSaved = 49,
    MsgDatabaseSavedAs = 51,
    MsgDatabaseClosed = 52,
    MsgDatabaseOpened = 53,
    MsgInitialise = 58,
    // Also sent, and ignored like every code not listed: 54 after 58, 63 after a
    // writing configuration object was released (from inside that Release), 72
    // before unloading.
    MsgBackupNow = 0xff000001,  // the plug-in's own code
};

constexpr GUID IID_IKpHostApi = {0xF023A34A, 0xC6A9, 0x41BA, {0xAA, 0xF9, 0x8D, 0x9E, 0xC3, 0x29, 0xA4, 0x35}};
constexpr GUID IID_IKpConfigStore = {0x6F7B9713, 0xFC6E, 0x4FD6, {0xBF, 0x55, 0x04, 0x4D, 0xF9, 0xE7, 0x01, 0xB0}};
constexpr GUID CLSID_KpConfigRead = {0xF8B7DF13, 0xC3EE, 0x4F58, {0x95, 0xE7, 0xE9, 0x31, 0xEB, 0x1F, 0xAA, 0x9F}};
constexpr GUID CLSID_KpConfigWrite = {0x6979084D, 0x5E9D, 0x43CB, {0x86, 0x08, 0x3A, 0xD8, 0x78, 0xB8, 0xE8, 0x29}};
constexpr GUID CLSID_KpCommandLineArgs = {0x5B35E3F7, 0x0890, 0x4DB6, {0xBC, 0x32, 0x62, 0x2B, 0x1F, 0x9A, 0xE6, 0xC5}};
constexpr GUID IID_IKpCommandLineArgs = {0x0934C282, 0x6EDC, 0x4073, {0x91, 0x3F, 0x28, 0xB9, 0x8C, 0x04, 0x20, 0xF8}};
constexpr GUID CLSID_KpPathUtilities = {0x20803389, 0x8229, 0x4DAF, {0x80, 0x8E, 0x35, 0x7D, 0x84, 0xD9, 0xBD, 0x90}};
constexpr GUID IID_IKpPathUtilities = {0x9700114E, 0x9178, 0x4337, {0xA2, 0x6F, 0x34, 0xA6, 0xDA, 0x91, 0xFB, 0xB4}};
constexpr GUID IID_IKpUnknown = {0x011653D1, 0xD7BC, 0x429C, {0x86, 0x32, 0xBA, 0xA2, 0x12, 0xF2, 0xBB, 0xC5}};
// The id the host passes to KpCreateInstance.
constexpr GUID IID_IKpPlugin = {0xF0A52511, 0x81F0, 0x4F3F, {0x96, 0xCF, 0x89, 0xB8, 0xD0, 0x2C, 0xAC, 0x08}};

extern "C" {
HRESULT __cdecl KpInitializeLibrary(IKpUnknown* host);
HRESULT __cdecl KpCreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host);
HRESULT __cdecl KpReleaseLibrary(IKpUnknown* host);
}
