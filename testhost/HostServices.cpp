#include "testhost/HostServices.h"

#include <cstdlib>
#include <cstring>
#include <utility>

HostConfigStore::HostConfigStore(ConfigFile& file, bool forWriting, int& liveObjects)
    : CountedObject(IID_IKpConfigStore, liveObjects), file_(file), forWriting_(forWriting) {}

BOOL __stdcall HostConfigStore::GetString(const char* key, char* buffer) {
    file_.NoteStringRead(key);
    std::string text = file_.Text(key);
    size_t length = text.size() < BufferSize ? text.size() : BufferSize - 1;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return TRUE;
}

BOOL __stdcall HostConfigStore::SetString(const char* key, const char* value) {
    if (!forWriting_) return FALSE;
    return value ? file_.SetText(key, value) : file_.SetNoValue(key);
}

// Keys with no value give the default, as for keys never stored.
BOOL __stdcall HostConfigStore::GetBool(const char* key, BOOL defaultValue) {
    if (file_.StateOf(key) != ConfigFile::State::Text) return defaultValue ? TRUE : FALSE;
    std::string text = file_.Text(key);
    if (_stricmp(text.c_str(), "true") == 0) return TRUE;
    return atoi(text.c_str()) != 0 ? TRUE : FALSE;
}

BOOL __stdcall HostConfigStore::SetBool(const char* key, BOOL value) {
    if (!forWriting_) return FALSE;
    return file_.SetText(key, value ? "1" : "0");
}

HostCommandLine::HostCommandLine(std::string executablePath, std::vector<std::string> arguments, int& liveObjects)
    : CountedObject(IID_IKpCommandLineArgs, liveObjects),
      executablePath_(std::move(executablePath)),
      arguments_(std::move(arguments)) {}

const char* __stdcall HostCommandLine::GetExecutablePath() {
    return executablePath_.c_str();
}

const std::string* HostCommandLine::FindOccurrence(const char* name, DWORD index) const {
    size_t nameLength = strlen(name);
    for (const std::string& argument : arguments_) {
        if (argument.size() < nameLength + 1 || argument[0] != '-') continue;
        if (_strnicmp(argument.c_str() + 1, name, nameLength) != 0) continue;
        if (index-- == 0) return &argument;
    }
    return nullptr;
}

const char* __stdcall HostCommandLine::GetOption(const char* name) {
    return GetOptionAt(name, 0);
}

const char* __stdcall HostCommandLine::GetOptionAt(const char* name, DWORD index) {
    const std::string* argument = FindOccurrence(name, index);
    return argument ? argument->c_str() + 1 + strlen(name) : nullptr;
}

const char* __stdcall HostCommandLine::GetArgumentText(const char* name, DWORD index) {
    const std::string* argument = FindOccurrence(name, index);
    return argument ? argument->c_str() : "";
}

HostPathUtilities::HostPathUtilities(int& liveObjects) : CountedObject(IID_IKpPathUtilities, liveObjects) {}

namespace {

// A path a user could mean on a command line: not empty, short enough for
// the platform, and free of characters no file name may hold.
bool IsUsablePath(const char* path) {
    size_t length = strlen(path);
    if (length == 0 || length >= MAX_PATH) return false;
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32 || strchr("<>\"|?*", *p)) return false;
    return true;
}

}  // namespace

BOOL __stdcall HostPathUtilities::ValidatePath(const char* path, DWORD flags) {
    if (!path) return FALSE;
    DWORD attributes = GetFileAttributesA(path);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    bool directory = exists && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if ((flags & PathExists) && !exists) return FALSE;
    if ((flags & PathIsDirectory) && !directory) return FALSE;
    if ((flags & PathIsFile) && (!exists || directory)) return FALSE;
    if ((flags & PathUsableOnCommandLine) && !IsUsablePath(path)) return FALSE;
    return TRUE;
}

// As the real host does: every '\\' and '/' byte splits (a double-byte
// character's second byte too), empty parts vanish (a UNC path's leading
// backslashes with them), what is left is created from the current directory
// on, and the answer is always 0.
DWORD __stdcall HostPathUtilities::CreateDirectoryTree(const char* path, DWORD) {
    std::string partial;
    for (const char* p = path; p && *p; ++p) {
        if (*p != '\\' && *p != '/') {
            partial += *p;
            continue;
        }
        if (partial.empty() || partial.back() == '\\') continue;
        CreateDirectoryA(partial.c_str(), nullptr);
        partial += '\\';
    }
    if (!partial.empty()) CreateDirectoryA(partial.c_str(), nullptr);
    return 0;
}
