// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in object that the host drives, its menu and its message dispatch.
#pragma once

#include "host/HostInterfaces.h"
#include "plugin/MenuTable.h"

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
