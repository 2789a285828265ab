#include "testhost/PluginLoader.h"

#include <cstdio>
#include <cstring>

#include "testhost/CdeclCall.h"
#include "testhost/TestHost.h"

const char KeePassPluginProductName[] = "KeePass Plugin";

namespace {

DWORD Word(const void* pointer) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(pointer));
}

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
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < 2 * sizeof(WORD))
        return info;
    char translation[16];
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
    if (createInstance_ && releaseLibrary_) return true;
    problem_ = dllPath + " does not export KpCreateInstance and KpReleaseLibrary";
    Unload();
    return false;
}

HRESULT PluginLoader::CallExport(FARPROC function, const char* name, std::initializer_list<DWORD> arguments) {
    CdeclCallResult result = CallCdeclChecked(function, arguments);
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
    return initializeLibrary_ ? CallExport(initializeLibrary_, "KpInitializeLibrary", {Word(host)}) : S_OK;
}

HRESULT PluginLoader::CreateInstance(REFIID iid, IKpPlugin** plugin, IKpUnknown* host) {
    return CallExport(createInstance_, "KpCreateInstance", {Word(&iid), Word(plugin), Word(host)});
}

HRESULT PluginLoader::ReleaseLibrary(IKpUnknown* host) {
    return CallExport(releaseLibrary_, "KpReleaseLibrary", {Word(host)});
}

HRESULT PluginLoader::Create(TestHost* host) {
    host_ = host;
    HRESULT result = InitializeLibrary(host);
    if (result == S_OK) result = CreateInstance(IID_IKpPlugin, &plugin_, host);
    if (result == S_OK && !plugin_) result = E_POINTER;
    if (result != S_OK) {
        char code[16];
        snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        problem_ = std::string("the plug-in could not be created (") + code + ")";
        plugin_ = nullptr;
        return result;
    }
    const char* prefix = plugin_->GetProperty("CommandLineArgPrefix");
    commandLinePrefix_ = prefix ? prefix : "";
    host_->SetPlugin(plugin_);
    // Every entry gets an id, separators and submenu markers included.
    PluginMenuItem* items = plugin_->GetMenuItems();
    for (DWORD entry = 0; entry < plugin_->GetMenuItemCount(); ++entry) items[entry].commandId = CommandIdOf(entry);
    return result;
}

void PluginLoader::Initialise() {
    Send(MsgInitialise);
    Send(MsgAfterInitialise);
}

BOOL PluginLoader::Send(DWORD code, LPARAM first, LPARAM second) {
    return plugin_ ? plugin_->OnMessage(code, first, second) : FALSE;
}

PluginMenuItem* PluginLoader::MenuItems() const {
    return plugin_ ? plugin_->GetMenuItems() : nullptr;
}

DWORD PluginLoader::MenuItemCount() const {
    return plugin_ ? plugin_->GetMenuItemCount() : 0;
}

void PluginLoader::Shutdown() {
    if (plugin_) {
        Send(MsgBeforeUnload);
        plugin_->GetProperty("UnloadLate");
        ULONG count = plugin_->Release();
        if (count != 0) faults_.push_back("the plug-in object's final Release gave " + std::to_string(count) + ", not 0");
        plugin_ = nullptr;
        if (host_) host_->SetPlugin(nullptr);
    }
    Unload();
}

void PluginLoader::Unload() {
    if (module_) {
        if (releaseLibrary_) ReleaseLibrary(host_);
        FreeLibrary(module_);
    }
    module_ = nullptr;
    initializeLibrary_ = createInstance_ = releaseLibrary_ = nullptr;
    host_ = nullptr;
}

std::string BesideExecutable(const char* name) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string own(path, length);
    return own.substr(0, own.find_last_of('\\') + 1) + name;
}

std::string PluginBesideExecutable() {
    return BesideExecutable("Quillvane.dll");
}
