// SPDX-License-Identifier: GPL-2.0-or-later
// The host objects the test host hands to the plug-in: configuration stores,
// the command line and the path utilities.  Each counts itself live in a
// shared counter so tests can check that the plug-in released everything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostInterfaces.h"
#include "testhost/ConfigFile.h"

#define QV_RESERVED_SLOT(n) \
    HRESULT __stdcall Reserved##n() override { return E_NOTIMPL; }

// IKpUnknown with a reference count that starts at 1 and deletes at 0.
template <class Interface>
class CountedObject : public Interface {
public:
    CountedObject(REFIID iid, int& liveObjects) : iid_(iid), liveObjects_(liveObjects) { ++liveObjects_; }
    virtual ~CountedObject() { --liveObjects_; }

    HRESULT __stdcall QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualGUID(iid, iid_)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG __stdcall AddRef() override { return ++refCount_; }
    ULONG __stdcall Release() override {
        ULONG count = --refCount_;
        if (count == 0) {
            OnFinalRelease();
            delete this;
        }
        return count;
    }

protected:
    virtual void OnFinalRelease() {}

private:
    GUID iid_;
    int& liveObjects_;
    ULONG refCount_ = 1;
};

// Booleans are stored as the texts True and False, and only those (in any
// letter case) read back as booleans, as in KeePass's INI file.  As in
// KeePass, an object made while the file exists works on a whole-file copy
// taken at creation; a writing one copies it back over the file in its final
// Release, overwriting whatever others stored meanwhile, and then calls
// `onWritten`.  Without the file, every object works on the file itself and
// `onWritten` is never called.  A key the enforced file holds reads as that
// file has it; a write of it is stored in the settings file and reported as
// done, as KeePass does, and so has no effect.
class HostConfigStore final : public CountedObject<IKpConfigStore> {
public:
    HostConfigStore(ConfigFile& file, EnforcedFile enforced, bool forWriting, int& liveObjects,
                    std::function<void()> onWritten = {});
    ~HostConfigStore() override;

    BOOL __stdcall GetString(const char* key, char* buffer) override;
    BOOL __stdcall SetString(const char* key, const char* value) override;
    BOOL __stdcall GetBool(const char* key, BOOL defaultValue) override;
    BOOL __stdcall SetBool(const char* key, BOOL value) override;

private:
    void OnFinalRelease() override;
    // The enforced value, else the working copy's text.
    std::string Read(const char* key) const;

    ConfigFile& file_;
    EnforcedFile enforced_;
    // The copy taken at creation, or the file itself when there was none.
    ConfigFile working_;
    bool onCopy_;
    bool forWriting_;
    std::function<void()> onWritten_;
};

// Options are written "-quillvane.NAME:VALUE" or "/quillvane.NAME:VALUE";
// names match without regard to case.  As in KeePass, quotes in an argument
// are removed and a doubled "" stands for one ", before anything is matched.
// An argument as the host takes it from its command line: every quote
// removed, a doubled "" standing for one ".
std::string WithoutQuotes(const std::string& argument);
std::vector<std::string> EachWithoutQuotes(std::vector<std::string> arguments);

class HostCommandLine final : public CountedObject<IKpCommandLineArgs> {
public:
    HostCommandLine(std::string executablePath, std::vector<std::string> arguments, int& liveObjects);

    QV_RESERVED_SLOT(3)
    const char* __stdcall GetExecutablePath() override;
    const char* __stdcall GetOption(const char* name) override;
    const char* __stdcall GetOptionAt(const char* name, DWORD index) override;
    QV_RESERVED_SLOT(7)
    const char* __stdcall GetArgumentText(const char* name, DWORD index) override;

private:
    // The index-th argument naming the option, or null.
    const std::string* FindOccurrence(const char* name, DWORD index) const;

    std::string executablePath_;
    std::vector<std::string> arguments_;
};

class HostPathUtilities final : public CountedObject<IKpPathUtilities> {
public:
    explicit HostPathUtilities(int& liveObjects);

    QV_RESERVED_SLOT(3) QV_RESERVED_SLOT(4) QV_RESERVED_SLOT(5) QV_RESERVED_SLOT(6)
    QV_RESERVED_SLOT(7) QV_RESERVED_SLOT(8) QV_RESERVED_SLOT(9) QV_RESERVED_SLOT(10)
    QV_RESERVED_SLOT(11) QV_RESERVED_SLOT(12) QV_RESERVED_SLOT(13) QV_RESERVED_SLOT(14)
    QV_RESERVED_SLOT(15) QV_RESERVED_SLOT(16) QV_RESERVED_SLOT(17) QV_RESERVED_SLOT(18)
    QV_RESERVED_SLOT(19) QV_RESERVED_SLOT(20) QV_RESERVED_SLOT(21)
    BOOL __stdcall ValidatePath(const char* path, DWORD flags) override;
    QV_RESERVED_SLOT(23)
    // As in the real host: split at every / and \ byte, empty parts skipped.
    HRESULT __stdcall CreateDirectoryTree(const char* path, DWORD flags) override;
};
