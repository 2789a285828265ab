// SPDX-License-Identifier: GPL-2.0-or-later
// Loads plug-in DLLs the way a KeePass 1.x host does and drives them: the
// folders searched, the version gate, the three C-convention exports with a
// check of the stack around each call, the menus' command ids, messages to
// every plug-in, the database's opening, closing and locking, and the
// unloading order.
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

// One DLL the host loaded, and its plug-in object once it is created.
struct LoadedPlugin {
    std::string path;
    PluginVersionInfo versionInfo;
    HMODULE module = nullptr;
    FARPROC initializeLibrary = nullptr;
    FARPROC createInstance = nullptr;
    FARPROC releaseLibrary = nullptr;
    IKpPlugin* plugin = nullptr;
    DWORD firstCommandId = 0;
};

// The host's plug-ins.  Where one plug-in is meant (the exports, the menu,
// the module) it is the first one loaded, as the tests of one DLL use it.
class PluginLoader {
public:
    static constexpr DWORD FirstCommandId = 0x9000;

    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // As KeePass 1.35 and later: every *.dll of the program folder's Plugins
    // subfolder, then of the folder itself, each through Load; a DLL in both
    // places is loaded twice.  Returns how many passed; Problems() says why
    // the others did not.
    size_t LoadProgramFolder(const std::string& programFolder);
    // The version gate, LoadLibrary and the exports; false with Problem() set
    // when the host would skip the DLL.
    bool Load(const std::string& dllPath);
    // For each loaded DLL: KpInitializeLibrary, KpCreateInstance with the
    // plug-in interface id and the menu's command ids.  When either export
    // fails (or gives no object) the host calls KpReleaseLibrary and frees
    // that DLL at once.  S_OK when every one was created, else the last failure.
    HRESULT Create(TestHost* host);
    // The initialisation message and the one the host sends right after it;
    // then the property CommandLineArgPrefix, asked once for each argument the
    // host does not know itself (never when there is none).
    void Initialise();
    // To every plug-in, the results ANDed; FALSE when there is none.
    BOOL Send(DWORD code, LPARAM first = 0, LPARAM second = 0);
    // To one plug-in only, as a chosen menu entry or the plug-in list's buttons are.
    BOOL SendTo(size_t index, DWORD code, LPARAM first = 0, LPARAM second = 0);
    // The command id the host gave menu entry `entry` of plug-in `index`.
    DWORD CommandIdOf(DWORD entry, size_t index = 0) const;
    BOOL ChooseMenuEntry(DWORD entry) { return SendTo(0, MsgMenuCommand, CommandIdOf(entry)); }
    // Sends 1 to the plug-in whose menu holds `commandId`; false when none does.
    bool ChooseCommand(DWORD commandId);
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

    // 8, 12, the database closed, the options saved (63), 72; then for each
    // plug-in UnloadLate, the one Release (expecting 0), KpReleaseLibrary,
    // FreeLibrary.
    void Shutdown();

    // The exports of the first DLL, each called through a __cdecl pointer with the stack checked.
    HRESULT InitializeLibrary(IKpUnknown* host);
    HRESULT CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host);
    HRESULT ReleaseLibrary(IKpUnknown* host);

    // Every DLL loaded and not freed, in the order loaded.
    const std::vector<LoadedPlugin>& Plugins() const { return plugins_; }
    HMODULE Module() const { return plugins_.empty() ? nullptr : plugins_.front().module; }
    IKpPlugin* Plugin() const { return plugins_.empty() ? nullptr : plugins_.front().plugin; }
    PluginMenuItem* MenuItems(size_t index = 0) const;
    DWORD MenuItemCount(size_t index = 0) const;
    // The arguments the host knew neither itself nor through a plug-in's prefix.
    const std::vector<std::string>& UnclaimedArguments() const { return unclaimed_; }
    // Called with each answer to CommandLineArgPrefix, as it is asked.
    std::function<void(const std::string& argument, const char* prefix)> onPrefixAsked;
    // Called with a module just before the host releases and frees it.
    std::function<void(HMODULE module)> beforeUnload;
    const PluginVersionInfo& VersionInfo() const;
    // Why the latest DLL was not loaded or created, and every such reason so far.
    std::string Problem() const { return problems_.empty() ? "" : problems_.back(); }
    const std::vector<std::string>& Problems() const { return problems_; }
    // Everything the plug-ins did against the host's contract: exports that
    // popped their own arguments, a final Release that did not give 0.
    const std::vector<std::string>& ContractFaults() const { return faults_; }

private:
    HRESULT CallExport(FARPROC function, const char* name, std::initializer_list<DWORD> arguments);
    HRESULT InitializeLibraryOf(const LoadedPlugin& loaded, IKpUnknown* host);
    HRESULT CreateInstanceOf(const LoadedPlugin& loaded, REFIID iid, IKpPlugin** plugin, IKpUnknown* host);
    HRESULT ReleaseLibraryOf(const LoadedPlugin& loaded, IKpUnknown* host);
    HRESULT CreateOne(LoadedPlugin& loaded, DWORD firstCommandId);
    const char* AskProperty(IKpPlugin* plugin, const char* name);
    void ClaimUnknownArguments();
    void Note(std::string call);
    void ReleaseObject(LoadedPlugin& loaded);
    void Unload(LoadedPlugin& loaded);
    bool AnyObject() const;

    std::vector<LoadedPlugin> plugins_;
    TestHost* host_ = nullptr;
    std::vector<std::string> unclaimed_;
    bool locked_ = false;
    std::vector<std::string> problems_;
    std::vector<std::string> faults_;
};

// The candidates KeePass 1.35 and later load: the *.dll files of
// `programFolder`\Plugins, then those of `programFolder`, each list sorted by name.
std::vector<std::string> PluginCandidates(const std::string& programFolder);

// An argument the host takes itself: -lock (or /lock), in any letter case,
// and a database path, which has no dash or slash in front.
bool IsHostArgument(const std::string& argument);

// The running executable's folder, without a backslash at the end.
std::string ExecutableFolder();
// A file in that folder.
std::string BesideExecutable(const char* name);
// Quillvane.dll beside the running executable.
std::string PluginBesideExecutable();
