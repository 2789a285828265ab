// SPDX-License-Identifier: GPL-2.0-or-later
// The project's own KeePass-like host: IKpHostApi with a real (hidden) main
// window, a record of status texts, a settings file and a command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "testhost/ConfigFile.h"
#include "testhost/HostServices.h"

class TestHost final : public IKpHostApi {
public:
    TestHost(std::string settingsPath, std::vector<std::string> arguments);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    HRESULT __stdcall QueryInterface(REFIID iid, void** object) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    HRESULT __stdcall CreateInstance(REFCLSID clsid, REFIID iid, void** object) override;
    QV_RESERVED_SLOT(4)
    HRESULT __stdcall QueryInstance(REFCLSID clsid, REFIID iid, void** object) override;
    QV_RESERVED_SLOT(6) QV_RESERVED_SLOT(7) QV_RESERVED_SLOT(8) QV_RESERVED_SLOT(9)
    QV_RESERVED_SLOT(10) QV_RESERVED_SLOT(11) QV_RESERVED_SLOT(12)
    HWND __stdcall GetMainWindowHandle() override;
    QV_RESERVED_SLOT(14)
    const char* __stdcall GetLanguageName() override;
    QV_RESERVED_SLOT(16) QV_RESERVED_SLOT(17) QV_RESERVED_SLOT(18) QV_RESERVED_SLOT(19)
    const char* __stdcall GetDatabasePath() override;
    QV_RESERVED_SLOT(21) QV_RESERVED_SLOT(22) QV_RESERVED_SLOT(23) QV_RESERVED_SLOT(24)
    BOOL __stdcall IsDisplayingDialog() override;
    HRESULT __stdcall SetDisplayDialog(BOOL shown) override;
    QV_RESERVED_SLOT(27) QV_RESERVED_SLOT(28)
    QV_RESERVED_SLOT(29) QV_RESERVED_SLOT(30) QV_RESERVED_SLOT(31)
    HRESULT __stdcall SetStatusText(const char* text) override;

    ConfigFile& Config() { return config_; }
    // KeePass.enforced.ini beside the executable path the host gives, whose
    // keys win over the settings file's; tests write it.
    EnforcedFile Enforced() const;
    void SetLanguageName(std::string name) { languageName_ = std::move(name); }
    void SetDatabasePath(std::string path) { databasePath_ = std::move(path); }
    // Defaults to this process' own executable.
    void SetExecutablePath(std::string path) { executablePath_ = std::move(path); }
    void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    // The plug-ins that hear of every configuration write, as in the real
    // host: code 63 from inside the Release of a writing configuration object.
    void AddPlugin(IKpPlugin* plugin) { plugins_.push_back(plugin); }
    void RemovePlugin(IKpPlugin* plugin);
    // How often code 63 was sent.
    int ConfigWrittenMessages() const { return configWrittenMessages_; }
    // What the host does at exit: its own options stored through a writing
    // object of its own, so 63 follows when the settings file exists.
    void SaveOptions();

    // Every call the host made to the plug-in's exports and object, in order
    // ("OnMessage 58", "GetProperty UnloadLate", "Release -> 0", ...).
    const std::vector<std::string>& PluginCalls() const { return pluginCalls_; }
    void NotePluginCall(std::string call) { pluginCalls_.push_back(std::move(call)); }
    void ClearPluginCalls() { pluginCalls_.clear(); }

    // What the host sends with "opened" and "unlocked" (53): its database's
    // header record, binary fields and no text.
    LPARAM HeaderRecord() const { return reinterpret_cast<LPARAM>(&header_); }

    // Host objects handed out and not yet released.
    int LiveObjects() const { return liveObjects_; }
    // References to the host API held by others.
    ULONG OutsideReferences() const { return refCount_ - 1; }
    const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
    void ClearStatusTexts() { statusTexts_.clear(); }

    // The count of modal dialogs the plug-in said it shows (SetDisplayDialog),
    // how often it said TRUE, and how often it said FALSE with none counted.
    int DisplayedDialogs() const { return displayedDialogs_; }
    int DialogsAnnounced() const { return dialogsAnnounced_; }
    int UnpairedDialogEnds() const { return unpairedDialogEnds_; }

    // Faults a host may show: no IKpHostApi, or no object of a class.
    void RefuseHostApi(bool refuse) { refuseHostApi_ = refuse; }
    void RefuseClass(const GUID& clsid) { refusedClasses_.push_back(clsid); }
    // Called with each status text as it is set.
    std::function<void(const std::string&)> onStatusText;

private:
    bool Refused(REFCLSID clsid) const;
    IKpUnknown* MakeObject(REFCLSID clsid, REFIID iid);
    void TellPluginConfigWritten();

    ULONG refCount_ = 1;
    HWND mainWindow_ = nullptr;
    ConfigFile config_;
    std::vector<std::string> arguments_;
    std::string executablePath_;
    std::string languageName_;
    std::string databasePath_;
    std::vector<std::string> statusTexts_;
    int liveObjects_ = 0;
    struct {
        BYTE fields[124];
    } header_;
    std::vector<IKpPlugin*> plugins_;
    int configWrittenMessages_ = 0;
    std::vector<std::string> pluginCalls_;
    int displayedDialogs_ = 0;
    int dialogsAnnounced_ = 0;
    int unpairedDialogEnds_ = 0;
    bool refuseHostApi_ = false;
    std::vector<GUID> refusedClasses_;
};
