// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/PluginLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "testhost/CdeclCall.h"
#include "testhost/HostMenu.h"
#include "testhost/HostServices.h"
#include "testhost/TestHost.h"

const char KeePassPluginProductName[] = "KeePass Plugin";

namespace {

// CallCdeclChecked takes its arguments as DWORDs, so a pointer survives this only in a 32-bit
// process.
DWORD Word(const void* pointer) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(pointer));
}

// Gives an empty string when the block lacks the entry; otherwise the text ends at its terminator
// or at the reported length, whichever comes first.
std::string VersionString(const std::vector<char>& block, const char* translation, const char* name) {
    std::string query = std::string("\\StringFileInfo\\") + translation + "\\" + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return "";
    return std::string(value, strnlen(value, length));
}

}  // namespace

PluginVersionInfo ReadPluginVersionInfo(const std::string& dllPath) {
    PluginVersionInfo info;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &handle);
    if (size == 0) return info;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(dllPath.c_str(), 0, size, block.data())) return info;
    // Only the first translation listed counts, as in the host.
    WORD* translations = nullptr;
    UINT length = 0;
    // The length is in bytes here, and one translation is a language and a code page, a WORD each.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < 2 * sizeof(WORD))
        return info;
    char translation[16];
    // Language 0x0409 with code page 0x04B0 gives "040904b0", the name of the string table to
    // query.
    snprintf(translation, sizeof translation, "%04x%04x", translations[0], translations[1]);
    info.productName = VersionString(block, translation, "ProductName");
    info.fileDescription = VersionString(block, translation, "FileDescription");
    info.fileVersion = VersionString(block, translation, "FileVersion");
    info.companyName = VersionString(block, translation, "CompanyName");
    return info;
}

PluginLoader::~PluginLoader() {
    Shutdown();
}

size_t PluginLoader::LoadProgramFolder(const std::string& programFolder) {
    std::vector<std::string> candidates = PluginCandidates(programFolder);
    return static_cast<size_t>(
        std::count_if(candidates.begin(), candidates.end(), [this](const std::string& dll) { return Load(dll); }));
}

bool PluginLoader::Load(const std::string& dllPath) {
    LoadedPlugin loaded;
    loaded.path = dllPath;
    loaded.versionInfo = ReadPluginVersionInfo(dllPath);
    if (loaded.versionInfo.productName != KeePassPluginProductName) {
        problems_.push_back(dllPath + " is no KeePass plug-in: its version resource's ProductName is \"" +
                            loaded.versionInfo.productName + "\", not \"" + KeePassPluginProductName + "\"");
        return false;
    }
    loaded.module = LoadLibraryA(dllPath.c_str());
    if (!loaded.module) {
        problems_.push_back("cannot load " + dllPath);
        return false;
    }
    loaded.initializeLibrary = GetProcAddress(loaded.module, "KpInitializeLibrary");
    loaded.createInstance = GetProcAddress(loaded.module, "KpCreateInstance");
    loaded.releaseLibrary = GetProcAddress(loaded.module, "KpReleaseLibrary");
    if (loaded.createInstance && loaded.releaseLibrary) {
        plugins_.push_back(loaded);
        return true;
    }
    problems_.push_back(dllPath + " does not export KpCreateInstance and KpReleaseLibrary");
    Unload(loaded);
    return false;
}

HRESULT PluginLoader::CallExport(FARPROC function, const char* name, std::initializer_list<DWORD> arguments) {
    CdeclCallResult result = CallCdeclChecked(function, arguments);
    // A C-convention function leaves its arguments for the caller to remove, so any bytes it
    // popped are recorded as a fault. The call's result is still passed on.
    if (result.bytesPopped != 0) {
        char fault[160];
        snprintf(fault, sizeof fault, "%s popped %lu bytes of its own arguments: it is not a C-convention export",
                 name, static_cast<unsigned long>(result.bytesPopped));
        faults_.emplace_back(fault);
        fprintf(stderr, "host: %s\n", fault);
    }
    return static_cast<HRESULT>(result.value);
}

HRESULT PluginLoader::InitializeLibraryOf(const LoadedPlugin& loaded, IKpUnknown* host) {
    if (!loaded.initializeLibrary) return S_OK;
    Note("KpInitializeLibrary");
    return CallExport(loaded.initializeLibrary, "KpInitializeLibrary", {Word(host)});
}

HRESULT PluginLoader::CreateInstanceOf(const LoadedPlugin& loaded, REFIID iid, IKpPlugin** plugin,
                                       IKpUnknown* host) {
    Note("KpCreateInstance");
    return CallExport(loaded.createInstance, "KpCreateInstance", {Word(&iid), Word(plugin), Word(host)});
}

HRESULT PluginLoader::ReleaseLibraryOf(const LoadedPlugin& loaded, IKpUnknown* host) {
    Note("KpReleaseLibrary");
    return CallExport(loaded.releaseLibrary, "KpReleaseLibrary", {Word(host)});
}

HRESULT PluginLoader::InitializeLibrary(IKpUnknown* host) {
    return plugins_.empty() ? E_UNEXPECTED : InitializeLibraryOf(plugins_.front(), host);
}

HRESULT PluginLoader::CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    return plugins_.empty() ? E_UNEXPECTED : CreateInstanceOf(plugins_.front(), iid, plugin, host);
}

HRESULT PluginLoader::ReleaseLibrary(IKpUnknown* host) {
    return plugins_.empty() ? E_UNEXPECTED : ReleaseLibraryOf(plugins_.front(), host);
}

void PluginLoader::Note(std::string call) {
    if (host_) host_->NotePluginCall(std::move(call));
}

HRESULT PluginLoader::CreateOne(LoadedPlugin& loaded, DWORD firstCommandId) {
    HRESULT result = InitializeLibraryOf(loaded, host_);
    if (result == S_OK) result = CreateInstanceOf(loaded, IID_IKpPlugin, &loaded.plugin, host_);
    if (result == S_OK && !loaded.plugin) result = E_POINTER;
    if (result != S_OK) {
        char code[16];
        snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        problems_.push_back(loaded.path + ": the plug-in could not be created (" + code + ")");
        loaded.plugin = nullptr;
        Unload(loaded);
        return result;
    }
    host_->AddPlugin(loaded.plugin);
    loaded.firstCommandId = firstCommandId;
    // Every entry gets an id, separators and submenu markers included.
    PluginMenuItem* items = loaded.plugin->GetMenuItems();
    for (DWORD entry = 0; entry < loaded.plugin->GetMenuItemCount(); ++entry)
        items[entry].commandId = firstCommandId + entry;
    return result;
}

HRESULT PluginLoader::Create(TestHost* host) {
    host_ = host;
    HRESULT result = S_OK;
    DWORD nextCommandId = FirstCommandId;
    for (auto loaded = plugins_.begin(); loaded != plugins_.end();) {
        if (loaded->plugin) {
            nextCommandId += loaded->plugin->GetMenuItemCount();
            ++loaded;
            continue;
        }
        HRESULT created = CreateOne(*loaded, nextCommandId);
        if (created != S_OK) {
            result = created;
            loaded = plugins_.erase(loaded);
            continue;
        }
        nextCommandId += loaded->plugin->GetMenuItemCount();
        ++loaded;
    }
    return result;
}

void PluginLoader::Initialise() {
    Send(MsgInitialise);
    Send(MsgAfterInitialise);
    ClaimUnknownArguments();
}

const char* PluginLoader::AskProperty(IKpPlugin* plugin, const char* name) {
    Note(std::string("GetProperty ") + name);
    return plugin->GetProperty(name);
}

// An argument is a plug-in's when a dash or slash and then its prefix,
// lower-cased, begin it; each plug-in is asked in turn until one takes it.
void PluginLoader::ClaimUnknownArguments() {
    unclaimed_.clear();
    if (!host_ || !AnyObject()) return;
    for (const std::string& typed : host_->Arguments()) {
        std::string argument = WithoutQuotes(typed);
        if (IsHostArgument(argument)) continue;
        std::string lowered = argument.substr(1);
        CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
        bool claimed = false;
        for (const LoadedPlugin& loaded : plugins_) {
            if (!loaded.plugin || claimed) continue;
            const char* prefix = AskProperty(loaded.plugin, "CommandLineArgPrefix");
            if (onPrefixAsked) onPrefixAsked(argument, prefix);
            claimed = prefix && *prefix && lowered.compare(0, strlen(prefix), prefix) == 0;
        }
        if (!claimed) unclaimed_.push_back(argument);
    }
}

bool PluginLoader::AnyObject() const {
    return std::any_of(plugins_.begin(), plugins_.end(), [](const LoadedPlugin& loaded) { return loaded.plugin; });
}

BOOL PluginLoader::Send(DWORD code, LPARAM first, LPARAM second) {
    if (!AnyObject()) return FALSE;
    BOOL all = TRUE;
    for (size_t index = 0; index < plugins_.size(); ++index)
        if (plugins_[index].plugin && !SendTo(index, code, first, second)) all = FALSE;
    return all;
}

BOOL PluginLoader::SendTo(size_t index, DWORD code, LPARAM first, LPARAM second) {
    if (index >= plugins_.size() || !plugins_[index].plugin) return FALSE;
    Note("OnMessage " + std::to_string(code));
    return plugins_[index].plugin->OnMessage(code, first, second);
}

DWORD PluginLoader::CommandIdOf(DWORD entry, size_t index) const {
    return (index < plugins_.size() ? plugins_[index].firstCommandId : FirstCommandId) + entry;
}

bool PluginLoader::ChooseCommand(DWORD commandId) {
    for (size_t index = 0; index < plugins_.size(); ++index) {
        if (!IsPluginCommand(MenuItems(index), MenuItemCount(index), commandId)) continue;
        SendTo(index, MsgMenuCommand, static_cast<LPARAM>(commandId));
        return true;
    }
    return false;
}

PluginMenuItem* PluginLoader::MenuItems(size_t index) const {
    return index < plugins_.size() && plugins_[index].plugin ? plugins_[index].plugin->GetMenuItems() : nullptr;
}

DWORD PluginLoader::MenuItemCount(size_t index) const {
    return index < plugins_.size() && plugins_[index].plugin ? plugins_[index].plugin->GetMenuItemCount() : 0;
}

const PluginVersionInfo& PluginLoader::VersionInfo() const {
    static const PluginVersionInfo none{};
    return plugins_.empty() ? none : plugins_.front().versionInfo;
}

// An empty path in the host means no database, and a locked one does not count as open.
bool PluginLoader::DatabaseOpen() const {
    return host_ && !locked_ && host_->GetDatabasePath()[0] != '\0';
}

void PluginLoader::OpenDatabase(const std::string& path, bool locked) {
    CloseDatabase();
    // Set before any message goes out, so the host already has the new path when the plug-in hears
    // of it.
    host_->SetDatabasePath(path);
    locked_ = locked;
    if (locked) return;
    Send(MsgOpenStarting);
    Send(MsgDatabaseOpened, host_->HeaderRecord());
    Send(MsgOpenDone);
}

void PluginLoader::CloseDatabase() {
    if (!host_) return;
    // Must be read before the flag is cleared, or a locked database would look open and get the
    // closing messages as well.
    bool open = DatabaseOpen();
    locked_ = false;
    if (!open) {
        host_->SetDatabasePath("");
        return;
    }
    Send(MsgCloseStarting);
    Send(MsgCloseStep);
    // The path is emptied between the messages, so the host has none left when MsgDatabaseClosed
    // arrives.
    host_->SetDatabasePath("");
    Send(MsgDatabaseClosed);
}

void PluginLoader::LockWorkspace() {
    if (!DatabaseOpen()) return;
    // Set before the message, so DatabaseOpen() is already false while the plug-in handles it. The
    // host keeps the path, which lets unlocking announce the same database again.
    locked_ = true;
    Send(MsgDatabaseClosed);
}

void PluginLoader::UnlockWorkspace() {
    if (!locked_) return;
    locked_ = false;
    Send(MsgDatabaseOpened, host_->HeaderRecord());
}

void PluginLoader::Shutdown() {
    if (AnyObject()) {
        Send(MsgExitStarting);
        Send(MsgExitWindowClosing);
        CloseDatabase();
        host_->SaveOptions();
        Send(MsgBeforeUnload);
        for (LoadedPlugin& loaded : plugins_) ReleaseObject(loaded);
    }
    for (LoadedPlugin& loaded : plugins_) Unload(loaded);
    plugins_.clear();
    host_ = nullptr;
    locked_ = false;
}

void PluginLoader::ReleaseObject(LoadedPlugin& loaded) {
    if (!loaded.plugin) return;
    AskProperty(loaded.plugin, "UnloadLate");
    ULONG count = loaded.plugin->Release();
    Note("Release -> " + std::to_string(count));
    if (count != 0) faults_.push_back("the plug-in object's final Release gave " + std::to_string(count) + ", not 0");
    host_->RemovePlugin(loaded.plugin);
    loaded.plugin = nullptr;
}

void PluginLoader::Unload(LoadedPlugin& loaded) {
    if (!loaded.module) return;
    if (beforeUnload) beforeUnload(loaded.module);
    if (loaded.releaseLibrary) ReleaseLibraryOf(loaded, host_);
    FreeLibrary(loaded.module);
    Note("FreeLibrary");
    loaded.module = nullptr;
}

std::vector<std::string> PluginCandidates(const std::string& programFolder) {
    std::vector<std::string> candidates;
    for (const std::string& folder : {programFolder + "\\Plugins", programFolder}) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*.dll").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        std::transform(names.begin(), names.end(), std::back_inserter(candidates),
                       [&folder](const std::string& name) { return folder + "\\" + name; });
    }
    return candidates;
}

// An empty argument counts as the host's too. The whole text after the dash is compared, so
// "-LOCK" matches and "-lock:1" does not.
bool IsHostArgument(const std::string& argument) {
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) return true;
    return _stricmp(argument.c_str() + 1, "lock") == 0;
}

std::string ExecutableFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string own(path, length);
    return own.substr(0, own.find_last_of('\\'));
}

std::string BesideExecutable(const char* name) {
    return ExecutableFolder() + "\\" + name;
}

std::string PluginBesideExecutable() {
    return BesideExecutable("Quillvane.dll");
}
