/*
 * Takes a plug-in DLL through its whole life: version check, loading, creation, messages and
 * teardown. Load must succeed before Create, which ties the loader to a host and numbers the menu;
 * Initialise and the database calls come after that, and Shutdown takes everything down. Exports
 * are called through CallExport and messages go through Send, with a note to the host before each,
 * so the host can follow the sequence. The host's database path and the locked flag together
 * decide whether a database counts as open.
 */
#include "testhost/PluginLoader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "testhost/CdeclCall.h"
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

bool PluginLoader::Load(const std::string& dllPath) {
    problem_.clear();
    versionInfo_ = ReadPluginVersionInfo(dllPath);
    // Checked from the file's resource before LoadLibraryA, so a DLL that fails the check never
    // gets to run its entry point.
    if (versionInfo_.productName != KeePassPluginProductName) {
        problem_ = dllPath + " is no KeePass plug-in: its version resource's ProductName is \"" +
                   versionInfo_.productName + "\", not \"" + KeePassPluginProductName + "\"";
        return false;
    }
    module_ = LoadLibraryA(dllPath.c_str());
    if (!module_) {
        problem_ = "cannot load " + dllPath;
        return false;
    }
    initializeLibrary_ = GetProcAddress(module_, "KpInitializeLibrary");
    createInstance_ = GetProcAddress(module_, "KpCreateInstance");
    releaseLibrary_ = GetProcAddress(module_, "KpReleaseLibrary");
    // KpInitializeLibrary is optional: InitializeLibrary reports S_OK when it is absent.
    if (createInstance_ && releaseLibrary_) return true;
    problem_ = dllPath + " does not export KpCreateInstance and KpReleaseLibrary";
    Unload();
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

HRESULT PluginLoader::InitializeLibrary(IKpUnknown* host) {
    if (!initializeLibrary_) return S_OK;
    Note("KpInitializeLibrary");
    return CallExport(initializeLibrary_, "KpInitializeLibrary", {Word(host)});
}

HRESULT PluginLoader::CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    Note("KpCreateInstance");
    return CallExport(createInstance_, "KpCreateInstance", {Word(&iid), Word(plugin), Word(host)});
}

HRESULT PluginLoader::ReleaseLibrary(IKpUnknown* host) {
    Note("KpReleaseLibrary");
    return CallExport(releaseLibrary_, "KpReleaseLibrary", {Word(host)});
}

void PluginLoader::Note(std::string call) {
    if (host_) host_->NotePluginCall(std::move(call));
}

HRESULT PluginLoader::Create(TestHost* host) {
    host_ = host;
    HRESULT result = InitializeLibrary(host);
    // Only S_OK counts as success; even S_FALSE stops the creation here.
    if (result == S_OK) result = CreateInstance(IID_IKpPlugin, &plugin_, host);
    if (result == S_OK && !plugin_) result = E_POINTER;
    if (result != S_OK) {
        char code[16];
        snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        problem_ = std::string("the plug-in could not be created (") + code + ")";
        plugin_ = nullptr;
        // Comes last in the cleanup because it calls KpReleaseLibrary with the host and then
        // forgets the host.
        Unload();
        return result;
    }
    host_->SetPlugin(plugin_);
    // Every entry gets an id, separators and submenu markers included.
    PluginMenuItem* items = plugin_->GetMenuItems();
    // Entry 2 gets 0x9002, the same value ChooseMenuEntry later sends.
    for (DWORD entry = 0; entry < plugin_->GetMenuItemCount(); ++entry) items[entry].commandId = CommandIdOf(entry);
    return result;
}

void PluginLoader::Initialise() {
    Send(MsgInitialise);
    Send(MsgAfterInitialise);
    ClaimUnknownArguments();
}

const char* PluginLoader::AskProperty(const char* name) {
    Note(std::string("GetProperty ") + name);
    return plugin_->GetProperty(name);
}

// An argument is the plug-in's when a dash or slash and then its prefix,
// lower-cased, begin it.
void PluginLoader::ClaimUnknownArguments() {
    unclaimed_.clear();
    if (!plugin_ || !host_) return;
    for (const std::string& typed : host_->Arguments()) {
        std::string argument = WithoutQuotes(typed);
        // What passes this test begins with a dash or slash, so taking the text from position 1
        // below is within range.
        if (IsHostArgument(argument)) continue;
        const char* prefix = AskProperty("CommandLineArgPrefix");
        if (onPrefixAsked) onPrefixAsked(argument, prefix);
        std::string lowered = argument.substr(1);
        CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
        // Only the argument was lower-cased, so a prefix containing capitals matches nothing. A
        // prefix "quillvane." claims "-Quillvane.X:1", while a null or empty prefix claims no
        // argument.
        if (!prefix || !*prefix || lowered.compare(0, strlen(prefix), prefix) != 0) unclaimed_.push_back(argument);
    }
}

BOOL PluginLoader::Send(DWORD code, LPARAM first, LPARAM second) {
    if (!plugin_) return FALSE;
    Note("OnMessage " + std::to_string(code));
    return plugin_->OnMessage(code, first, second);
}

PluginMenuItem* PluginLoader::MenuItems() const {
    return plugin_ ? plugin_->GetMenuItems() : nullptr;
}

DWORD PluginLoader::MenuItemCount() const {
    return plugin_ ? plugin_->GetMenuItemCount() : 0;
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

// May be called again, as the destructor does: with the plug-in and module pointers null, a second
// run sends and frees nothing.
void PluginLoader::Shutdown() {
    if (plugin_) {
        Send(MsgExitStarting);
        Send(MsgExitWindowClosing);
        CloseDatabase();
        host_->SaveOptions();
        Send(MsgBeforeUnload);
        AskProperty("UnloadLate");
        // The object's code lies in the DLL, so its Release must come before Unload frees the
        // module.
        ULONG count = plugin_->Release();
        Note("Release -> " + std::to_string(count));
        if (count != 0) faults_.push_back("the plug-in object's final Release gave " + std::to_string(count) + ", not 0");
        plugin_ = nullptr;
        host_->SetPlugin(nullptr);
    }
    Unload();
}

void PluginLoader::Unload() {
    if (module_) {
        // Called while the DLL is still mapped and the host still known; both are forgotten only
        // below, after the last note.
        if (releaseLibrary_) ReleaseLibrary(host_);
        FreeLibrary(module_);
        Note("FreeLibrary");
    }
    module_ = nullptr;
    initializeLibrary_ = createInstance_ = releaseLibrary_ = nullptr;
    host_ = nullptr;
    locked_ = false;
}

// An empty argument counts as the host's too. The whole text after the dash is compared, so
// "-LOCK" matches and "-lock:1" does not.
bool IsHostArgument(const std::string& argument) {
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) return true;
    return _stricmp(argument.c_str() + 1, "lock") == 0;
}

std::string BesideExecutable(const char* name) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string own(path, length);
    // "C:\T\host.exe" gives "C:\T\" plus the name. Without a backslash, npos + 1 wraps to 0 and
    // the name stands alone.
    return own.substr(0, own.find_last_of('\\') + 1) + name;
}

std::string PluginBesideExecutable() {
    return BesideExecutable("Quillvane.dll");
}
