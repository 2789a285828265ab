// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/TestHost.h"

#include "testhost/PluginLoader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

const char MainWindowClass[] = "QuillvaneTestHostWindow";

// A second host in the same process finds the class already registered. That call then fails,
// which does no harm, because CreateWindowA needs only the name.
void RegisterMainWindowClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = MainWindowClass;
    RegisterClassA(&windowClass);
}

std::string OwnExecutablePath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

}  // namespace

TestHost::TestHost(std::string settingsPath, std::vector<std::string> arguments)
    : config_(std::move(settingsPath)), arguments_(std::move(arguments)), executablePath_(OwnExecutablePath()) {
    // No byte of the record is zero, so code that took it for a string would find no terminator
    // within it.
    memset(&header_, 0xA5, sizeof header_);
    RegisterMainWindowClass();
    mainWindow_ = CreateWindowA(MainWindowClass, "Quillvane test host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TestHost::~TestHost() {
    if (mainWindow_) DestroyWindow(mainWindow_);
}

// Answers to the host API's own id alone. Success adds a reference that the caller has to release.
HRESULT __stdcall TestHost::QueryInterface(REFIID iid, void** object) {
    if (refuseHostApi_ || !IsEqualGUID(iid, IID_IKpHostApi)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IKpHostApi*>(this);
    AddRef();
    return S_OK;
}

ULONG __stdcall TestHost::AddRef() {
    // The count starts at 1 for the host itself, which OutsideReferences subtracts again.
    return ++refCount_;
}

// The host object lives as long as the test host; the count only records.
ULONG __stdcall TestHost::Release() {
    return --refCount_;
}

bool TestHost::Refused(REFCLSID clsid) const {
    for (const GUID& refused : refusedClasses_)
        if (IsEqualGUID(refused, clsid)) return true;
    return false;
}

IKpUnknown* TestHost::MakeObject(REFCLSID clsid, REFIID iid) {
    if (Refused(clsid)) return nullptr;
    if (IsEqualGUID(clsid, CLSID_KpConfigRead) && IsEqualGUID(iid, IID_IKpConfigStore))
        return new HostConfigStore(config_, Enforced(), false, liveObjects_);
    if (IsEqualGUID(clsid, CLSID_KpConfigWrite) && IsEqualGUID(iid, IID_IKpConfigStore))
        return new HostConfigStore(config_, Enforced(), true, liveObjects_, [this] { TellPluginConfigWritten(); });
    if (IsEqualGUID(clsid, CLSID_KpCommandLineArgs) && IsEqualGUID(iid, IID_IKpCommandLineArgs))
        return new HostCommandLine(executablePath_, arguments_, liveObjects_);
    if (IsEqualGUID(clsid, CLSID_KpPathUtilities) && IsEqualGUID(iid, IID_IKpPathUtilities))
        return new HostPathUtilities(liveObjects_);
    return nullptr;
}

// As KeePass does, beside its executable whatever the settings file is; an
// executable path without a folder has none.
EnforcedFile TestHost::Enforced() const {
    size_t slash = executablePath_.find_last_of('\\');
    if (slash == std::string::npos) return EnforcedFile("");
    return EnforcedFile(executablePath_.substr(0, slash + 1) + "KeePass.enforced.ini");
}

HRESULT __stdcall TestHost::CreateInstance(REFCLSID clsid, REFIID iid, void** object) {
    *object = MakeObject(clsid, iid);
    return *object ? S_OK : E_NOINTERFACE;
}

HRESULT __stdcall TestHost::QueryInstance(REFCLSID clsid, REFIID iid, void** object) {
    return CreateInstance(clsid, iid, object);
}

HWND __stdcall TestHost::GetMainWindowHandle() {
    return mainWindow_;
}

const char* __stdcall TestHost::GetLanguageName() {
    return languageName_.c_str();
}

const char* __stdcall TestHost::GetDatabasePath() {
    return databasePath_.c_str();
}

BOOL __stdcall TestHost::IsDisplayingDialog() {
    return displayedDialogs_ > 0;
}

// As in the real host, a FALSE with nothing counted leaves the count at 0.
HRESULT __stdcall TestHost::SetDisplayDialog(BOOL shown) {
    // TRUE, TRUE, FALSE, FALSE, FALSE ends with 0 displayed, 2 announced and 1 unpaired.
    if (shown) {
        ++displayedDialogs_;
        ++dialogsAnnounced_;
    } else if (displayedDialogs_ > 0) {
        --displayedDialogs_;
    } else {
        ++unpairedDialogEnds_;
    }
    return S_OK;
}

HRESULT __stdcall TestHost::SetStatusText(const char* text) {
    if (!mainWindow_) return E_FAIL;
    // A null text is recorded as an empty one. It is stored first, so the callback already finds
    // it in the record.
    statusTexts_.emplace_back(text ? text : "");
    if (onStatusText) onStatusText(statusTexts_.back());
    return S_OK;
}

void TestHost::RemovePlugin(IKpPlugin* plugin) {
    plugins_.erase(std::remove(plugins_.begin(), plugins_.end(), plugin), plugins_.end());
}

// A copy of the list: a plug-in may be told inside its own Release of a writer.
void TestHost::TellPluginConfigWritten() {
    ++configWrittenMessages_;
    std::vector<IKpPlugin*> told = plugins_;
    for (IKpPlugin* plugin : told) {
        NotePluginCall("OnMessage " + std::to_string(MsgConfigWritten));
        plugin->OnMessage(MsgConfigWritten, 0, 0);
    }
}

void TestHost::SaveOptions() {
    // Nothing is changed here: the Release alone sets off the write. A refused class gives null
    // and so no message.
    if (IKpUnknown* writer = MakeObject(CLSID_KpConfigWrite, IID_IKpConfigStore)) writer->Release();
}
