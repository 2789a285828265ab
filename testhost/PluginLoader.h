// Loads Quillvane.dll the way a KeePass 1.x host does and drives it: the
// version gate, the three C-convention exports with a check of the stack
// around each call, the menu's command ids, messages, the database's opening,
// closing and locking, and the unloading order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostInterfaces.h"

class TestHost;

// Messages the host sends that the plug-in does not handle.
enum HostOnlyMessage : DWORD {
    MsgCloseStep = 7,          // closing a database: 30, 7, then 52
    MsgExitStarting = 8,       // exit: 8, 12, the database closed, the options saved
    MsgExitWindowClosing = 12,
    MsgOpenStarting = 25,      // opening a database: 25, 53, 26
    MsgOpenDone = 26,
    MsgCloseStarting = 30,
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
    // KpInitializeLibrary, KpCreateInstance with the plug-in interface id and
    // the menu's command ids.  When either export fails (or gives no object)
    // the host calls KpReleaseLibrary and frees the DLL at once.
    HRESULT Create(TestHost* host);
    // The initialisation message and the one the host sends right after it;
    // then the property CommandLineArgPrefix, asked once for each argument the
    // host does not know itself (never when there is none).
    void Initialise();
    BOOL Send(DWORD code, LPARAM first = 0, LPARAM second = 0);
    // The command id the host gave menu entry `entry`.
    DWORD CommandIdOf(DWORD entry) const { return FirstCommandId + entry; }
    BOOL ChooseMenuEntry(DWORD entry) { return Send(MsgMenuCommand, CommandIdOf(entry)); }
    // Closes the open database first (30, 7, 52), then 25, 53, 26.  A locked
    // one (the one from a command line with -lock) gets no message until
    // it is unlocked.
    void OpenDatabase(const std::string& path, bool locked = false);
    // 30, 7 and 52 for an open database; a locked one is only forgotten, as
    // locking already sent 52.
    void CloseDatabase();
    // Locking sends 52 and unlocking 53, the database staying the host's.
    void LockWorkspace();
    void UnlockWorkspace();
    bool DatabaseOpen() const;
    bool WorkspaceLocked() const { return locked_; }

    // 8, 12, the database closed, the options saved (63), 72, UnloadLate, the
    // one Release (expecting 0), KpReleaseLibrary, FreeLibrary.
    void Shutdown();

    // The exports, each called through a __cdecl pointer with the stack checked.
    HRESULT InitializeLibrary(IKpUnknown* host);
    HRESULT CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host);
    HRESULT ReleaseLibrary(IKpUnknown* host);

    HMODULE Module() const { return module_; }
    IKpPlugin* Plugin() const { return plugin_; }
    PluginMenuItem* MenuItems() const;
    DWORD MenuItemCount() const;
    // The arguments the host knew neither itself nor through a plug-in's prefix.
    const std::vector<std::string>& UnclaimedArguments() const { return unclaimed_; }
    // Called with each answer to CommandLineArgPrefix, as it is asked.
    std::function<void(const std::string& argument, const char* prefix)> onPrefixAsked;
    const PluginVersionInfo& VersionInfo() const { return versionInfo_; }
    // Why the DLL was not loaded or created.
    const std::string& Problem() const { return problem_; }
    // Everything the plug-in did against the host's contract: exports that
    // popped their own arguments, a final Release that did not give 0.
    const std::vector<std::string>& ContractFaults() const { return faults_; }

private:
    HRESULT CallExport(FARPROC function, const char* name, std::initializer_list<DWORD> arguments);
    const char* AskProperty(const char* name);
    void ClaimUnknownArguments();
    void Note(std::string call);
    void Unload();

    HMODULE module_ = nullptr;
    FARPROC initializeLibrary_ = nullptr;
    FARPROC createInstance_ = nullptr;
    FARPROC releaseLibrary_ = nullptr;
    IKpPlugin* plugin_ = nullptr;
    TestHost* host_ = nullptr;
    std::vector<std::string> unclaimed_;
    bool locked_ = false;
    PluginVersionInfo versionInfo_;
    std::string problem_;
    std::vector<std::string> faults_;
};

// An argument the host takes itself: -lock (or /lock), in any letter case,
// and a database path, which has no dash or slash in front.
bool IsHostArgument(const std::string& argument);

// A file in the running executable's folder.
std::string BesideExecutable(const char* name);
// Quillvane.dll beside the running executable.
std::string PluginBesideExecutable();
