// Loads Quillvane.dll the way a KeePass 1.x host does and drives it: the
// version gate, the three C-convention exports with a check of the stack
// around each call, the menu's command ids, messages and the unloading order.
#pragma once

#include <string>
#include <vector>

#include "host/HostInterfaces.h"

class TestHost;

// Messages the host sends that the plug-in does not handle.
enum HostOnlyMessage : DWORD {
    MsgAfterInitialise = 54,
    MsgConfigWritten = 63,
    MsgBeforeUnload = 72,
};

// The version resource's ProductName that makes a DLL a KeePass plug-in.
extern const char KeePassPluginProductName[];

// The strings of the first translation of a DLL's version resource; empty
// fields when it has none.
struct PluginVersionInfo {
    std::string productName;
    std::string fileDescription;  // shown as the plug-in's name
    std::string fileVersion;
    std::string companyName;      // shown as the author
};
PluginVersionInfo ReadPluginVersionInfo(const std::string& dllPath);

class PluginLoader {
public:
    static constexpr DWORD FirstCommandId = 0x9000;

    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // The version gate, LoadLibrary and the exports; false with Problem() set
    // when the host would skip the DLL.
    bool Load(const std::string& dllPath);
    // KpInitializeLibrary, KpCreateInstance with the plug-in interface id, the
    // property and the menu's command ids; after a failure only Shutdown is left.
    HRESULT Create(TestHost* host);
    // The initialisation message and the one the host sends right after it.
    void Initialise();
    BOOL Send(DWORD code, LPARAM first = 0, LPARAM second = 0);
    // The command id the host gave menu entry `entry`.
    DWORD CommandIdOf(DWORD entry) const { return FirstCommandId + entry; }
    BOOL ChooseMenuEntry(DWORD entry) { return Send(MsgMenuCommand, CommandIdOf(entry)); }
    // 72, UnloadLate, the one Release (expecting 0), KpReleaseLibrary, FreeLibrary.
    void Shutdown();

    // The exports, each called through a __cdecl pointer with the stack checked.
    HRESULT InitializeLibrary(IKpUnknown* host);
    HRESULT CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host);
    HRESULT ReleaseLibrary(IKpUnknown* host);

    HMODULE Module() const { return module_; }
    IKpPlugin* Plugin() const { return plugin_; }
    PluginMenuItem* MenuItems() const;
    DWORD MenuItemCount() const;
    const std::string& CommandLinePrefix() const { return commandLinePrefix_; }
    const PluginVersionInfo& VersionInfo() const { return versionInfo_; }
    // Why the DLL was not loaded or created.
    const std::string& Problem() const { return problem_; }
    // Everything the plug-in did against the host's contract: exports that
    // popped their own arguments, a final Release that did not give 0.
    const std::vector<std::string>& ContractFaults() const { return faults_; }

private:
    HRESULT CallExport(FARPROC function, const char* name, std::initializer_list<DWORD> arguments);
    void Unload();

    HMODULE module_ = nullptr;
    FARPROC initializeLibrary_ = nullptr;
    FARPROC createInstance_ = nullptr;
    FARPROC releaseLibrary_ = nullptr;
    IKpPlugin* plugin_ = nullptr;
    TestHost* host_ = nullptr;
    std::string commandLinePrefix_;
    PluginVersionInfo versionInfo_;
    std::string problem_;
    std::vector<std::string> faults_;
};

// A file in the running executable's folder.
std::string BesideExecutable(const char* name);
// Quillvane.dll beside the running executable.
std::string PluginBesideExecutable();
