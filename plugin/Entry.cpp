// SPDX-License-Identifier: GPL-2.0-or-later
#include <new>

#include "host/HostInterfaces.h"
#include "host/HostContext.h"
#include "plugin/CopyInUse.h"
#include "plugin/QuillvaneImpl.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
    GetHostContext().moduleHandle = module;
    return TRUE;
}

extern "C" HRESULT __cdecl KpInitializeLibrary(IKpUnknown*) {
    return S_OK;
}

namespace {

HRESULT CreatePlugin(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    if (!host) return E_UNEXPECTED;
    if (!IsPluginInterface(iid)) return E_NOINTERFACE;
    // Another copy of this DLL already serves the process: stay out, touching nothing of the host's.
    if (!ClaimCopyInUse()) return E_FAIL;
    IKpHostApi* hostApi = nullptr;
    if (host->QueryInterface(IID_IKpHostApi, reinterpret_cast<void**>(&hostApi)) != S_OK || !hostApi) return E_FAIL;
    HostContext& context = GetHostContext();
    // A second creation must not leak the reference held from the first.
    if (context.hostApi) context.hostApi->Release();
    context.hostApi = hostApi;
    CQuillvaneImpl* object = new (std::nothrow) CQuillvaneImpl();
    if (!object) return E_OUTOFMEMORY;
    thePlugin = object;
    *plugin = object;
    return S_OK;
}

}  // namespace

extern "C" HRESULT __cdecl KpCreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    if (!plugin) return E_POINTER;
    *plugin = nullptr;
    // An exception must not cross the C boundary into the host, so it becomes E_FAIL.
    try {
        return CreatePlugin(iid, plugin, host);
    } catch (...) {
        return E_FAIL;
    }
}

extern "C" HRESULT __cdecl KpReleaseLibrary(IKpUnknown*) {
    ReleaseCopyInUse();
    HostContext& context = GetHostContext();
    if (context.hostApi) {
        context.hostApi->Release();
        context.hostApi = nullptr;
    }
    return S_OK;
}
