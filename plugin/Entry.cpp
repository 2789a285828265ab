#include <new>

#include "host/HostInterfaces.h"
#include "host/PluginState.h"
#include "plugin/QuillvaneImpl.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
    GetState().moduleHandle = module;
    return TRUE;
}

extern "C" HRESULT __cdecl KpInitializeLibrary(IKpUnknown*) {
    return S_OK;
}

namespace {

HRESULT CreatePlugin(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    if (!host) return E_UNEXPECTED;
    if (!IsPluginInterface(iid)) return E_NOINTERFACE;
    IKpHostApi* hostApi = nullptr;
    if (host->QueryInterface(IID_IKpHostApi, reinterpret_cast<void**>(&hostApi)) != S_OK || !hostApi) return E_FAIL;
    PluginState& state = GetState();
    // A second creation must not leak the reference held from the first.
    if (state.hostApi) state.hostApi->Release();
    state.hostApi = hostApi;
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
    try {
        return CreatePlugin(iid, plugin, host);
    } catch (...) {
        return E_FAIL;
    }
}

extern "C" HRESULT __cdecl KpReleaseLibrary(IKpUnknown*) {
    PluginState& state = GetState();
    if (state.hostApi) {
        state.hostApi->Release();
        state.hostApi = nullptr;
    }
    return S_OK;
}
