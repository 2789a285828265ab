// Loads Quillvane.dll the way a KeePass 1.x host does and drives it: the
// three exports, the menu's command ids, messages and the orderly shutdown.
#pragma once

#include <string>

#include "plugin/HostInterfaces.h"

using KpInitializeLibraryFn = HRESULT(__stdcall*)(IKpUnknown*);
using KpCreateInstanceFn = HRESULT(__stdcall*)(REFIID, IKpPlugin**, IKpUnknown*);
using KpReleaseLibraryFn = HRESULT(__stdcall*)(IKpUnknown*);

class PluginLoader {
public:
    static constexpr DWORD FirstCommandId = 0x9000;

    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // LoadLibrary and the three exports; false when any is missing.
    bool Load(const std::string& dllPath);
    // KpInitializeLibrary, KpCreateInstance and the menu's command ids.
    HRESULT Create(IKpHostApi* host);
    BOOL Send(DWORD code, LPARAM first = 0, LPARAM second = 0);
    // The command id the host gave menu entry `entry`.
    DWORD CommandIdOf(DWORD entry) const { return FirstCommandId + entry; }
    BOOL ChooseMenuEntry(DWORD entry) { return Send(MsgMenuCommand, CommandIdOf(entry)); }
    // Releases the object, calls KpReleaseLibrary and unloads the DLL.
    void Shutdown();

    HMODULE Module() const { return module_; }
    IKpPlugin* Plugin() const { return plugin_; }
    PluginMenuItem* MenuItems() const;
    DWORD MenuItemCount() const;

    KpInitializeLibraryFn initializeLibrary = nullptr;
    KpCreateInstanceFn createInstance = nullptr;
    KpReleaseLibraryFn releaseLibrary = nullptr;

private:
    template <class Function>
    Function Export(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_ = nullptr;
    IKpPlugin* plugin_ = nullptr;
    IKpHostApi* host_ = nullptr;
};

// A file in the running executable's folder.
std::string BesideExecutable(const char* name);
// Quillvane.dll beside the running executable.
std::string PluginBesideExecutable();
