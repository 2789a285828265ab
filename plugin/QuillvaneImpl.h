// The plug-in object that the host drives, its menu and its message dispatch.
#pragma once

#include "host/HostInterfaces.h"

constexpr DWORD MenuEntryCount = 9;

// The menu the host shows as the plug-in's submenu.  Entry 3's state is the
// backup-on-save switch, entry 4's the backup-on-open switch.
extern PluginMenuItem menuTable[MenuEntryCount];

enum MenuEntry : DWORD {
    EntryTitle = 0,
    EntryBackupNow = 1,
    EntryBackupOnSave = 3,
    EntryBackupOnOpen = 4,
    EntryOptions = 5,
    EntryAbout = 7,
    EntryEnd = 8,
};

class CQuillvaneImpl final : public IKpPlugin {
public:
    CQuillvaneImpl();
    ~CQuillvaneImpl();
    CQuillvaneImpl(const CQuillvaneImpl&) = delete;
    CQuillvaneImpl& operator=(const CQuillvaneImpl&) = delete;

    HRESULT __stdcall QueryInterface(REFIID iid, void** object) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    BOOL __stdcall OnMessage(DWORD code, LPARAM first, LPARAM second) override;
    const char* __stdcall GetProperty(const char* name) override;
    HRESULT __stdcall SetProperty(const char* name, const char* value) override;
    DWORD __stdcall GetMenuItemCount() override;
    PluginMenuItem* __stdcall GetMenuItems() override;

private:
    ULONG refCount;
};

// The one plug-in object; null before KpCreateInstance and after it is destroyed.
extern CQuillvaneImpl* thePlugin;

bool IsPluginInterface(REFIID iid);
