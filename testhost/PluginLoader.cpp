#include "testhost/PluginLoader.h"

PluginLoader::~PluginLoader() {
    Shutdown();
}

bool PluginLoader::Load(const std::string& dllPath) {
    module_ = LoadLibraryA(dllPath.c_str());
    if (!module_) return false;
    initializeLibrary = Export<KpInitializeLibraryFn>("KpInitializeLibrary");
    createInstance = Export<KpCreateInstanceFn>("KpCreateInstance");
    releaseLibrary = Export<KpReleaseLibraryFn>("KpReleaseLibrary");
    return initializeLibrary && createInstance && releaseLibrary;
}

HRESULT PluginLoader::Create(IKpHostApi* host) {
    host_ = host;
    initializeLibrary(host);
    HRESULT result = createInstance(IID_IKpPlugin, &plugin_, host);
    if (result != S_OK || !plugin_) return result;
    PluginMenuItem* items = plugin_->GetMenuItems();
    for (DWORD entry = 0; entry < plugin_->GetMenuItemCount(); ++entry) items[entry].commandId = CommandIdOf(entry);
    return result;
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
    if (plugin_) plugin_->Release();
    plugin_ = nullptr;
    if (module_ && releaseLibrary) releaseLibrary(host_);
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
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
