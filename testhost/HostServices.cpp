// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/HostServices.h"

#include <cstring>
#include <utility>

namespace {

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A copy of the file in the temporary folder while the file exists; the
// file itself when it does not (or no copy can be made).
std::string WorkingPath(const std::string& path) {
    char folder[MAX_PATH];
    char copy[MAX_PATH];
    if (!FileExists(path) || !GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "qvc", 0, copy)) return path;
    // GetTempFileNameA has already created an empty file of this name, so the copy must be allowed
    // to overwrite it, and a failed copy must delete it.
    if (CopyFileA(path.c_str(), copy, FALSE)) return copy;
    DeleteFileA(copy);
    return path;
}

}  // namespace

// Every quote goes, and a doubled "" leaves one.
std::string WithoutQuotes(const std::string& argument) {
    // In "a ""b" the outer quotes go and the doubled pair leaves one, which gives a "b.
    std::string text;
    for (size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '"') text += argument[i];
        else if (i + 1 < argument.size() && argument[i + 1] == '"') text += argument[++i];
    }
    return text;
}

std::vector<std::string> EachWithoutQuotes(std::vector<std::string> arguments) {
    for (std::string& argument : arguments) argument = WithoutQuotes(argument);
    return arguments;
}

HostConfigStore::HostConfigStore(ConfigFile& file, EnforcedFile enforced, bool forWriting, int& liveObjects,
                                 std::function<void()> onWritten)
    : CountedObject(IID_IKpConfigStore, liveObjects),
      file_(file),
      enforced_(std::move(enforced)),
      working_(WorkingPath(file.Path())),
      onCopy_(working_.Path() != file.Path()),
      forWriting_(forWriting),
      onWritten_(std::move(onWritten)) {}

HostConfigStore::~HostConfigStore() {
    // Without this test a store that works directly on the settings file would delete it.
    if (onCopy_) DeleteFileA(working_.Path().c_str());
}

void HostConfigStore::OnFinalRelease() {
    // With no copy, writes have gone straight to the file and nothing is left to carry over.
    if (!forWriting_ || !onCopy_) return;
    CopyFileA(working_.Path().c_str(), file_.Path().c_str(), FALSE);
    if (onWritten_) onWritten_();
}

std::string HostConfigStore::Read(const char* key) const {
    return enforced_.Value(key).value_or(working_.Text(key));
}

BOOL __stdcall HostConfigStore::GetString(const char* key, char* buffer) {
    file_.NoteStringRead(key);
    std::string text = Read(key);
    size_t length = text.size() < BufferSize ? text.size() : BufferSize - 1;
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return TRUE;
}

// A null text deletes the key, as KeePass's store does.
BOOL __stdcall HostConfigStore::SetString(const char* key, const char* value) {
    // working_ is built from a path alone and knows of no refused keys, so file_ is asked. The
    // test comes before the null case, so deletions are refused too.
    if (!forWriting_ || file_.Refuses(key)) return FALSE;
    if (value) return working_.SetText(key, value);
    working_.Erase(key);
    return TRUE;
}

// Anything but True or False, a key with no value included, gives the default.
BOOL __stdcall HostConfigStore::GetBool(const char* key, BOOL defaultValue) {
    std::string text = Read(key);
    if (_stricmp(text.c_str(), "True") == 0) return TRUE;
    if (_stricmp(text.c_str(), "False") == 0) return FALSE;
    return defaultValue ? TRUE : FALSE;
}

BOOL __stdcall HostConfigStore::SetBool(const char* key, BOOL value) {
    if (!forWriting_ || file_.Refuses(key)) return FALSE;
    return working_.SetText(key, value ? "True" : "False");
}

HostCommandLine::HostCommandLine(std::string executablePath, std::vector<std::string> arguments, int& liveObjects)
    : CountedObject(IID_IKpCommandLineArgs, liveObjects),
      executablePath_(std::move(executablePath)),
      arguments_(EachWithoutQuotes(std::move(arguments))) {}

const char* __stdcall HostCommandLine::GetExecutablePath() {
    return executablePath_.c_str();
}

// Matches the name as a prefix after - or /, ignoring case, and counts only matches. With the
// arguments -x:1, file and /X:2, the name x: at index 1 passes over the first match and gives
// /X:2.
const std::string* HostCommandLine::FindOccurrence(const char* name, DWORD index) const {
    size_t nameLength = strlen(name);
    for (const std::string& argument : arguments_) {
        // The length test comes first, so an empty argument is skipped before its first character
        // is looked at.
        if (argument.size() < nameLength + 1 || (argument[0] != '-' && argument[0] != '/')) continue;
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
    // Skips the sign and the name: -x:1 asked for x: gives 1. An option with nothing after its
    // name gives an empty text, while null means there is no such occurrence. The pointer leads
    // into arguments_, so it lasts no longer than this object.
    return argument ? argument->c_str() + 1 + strlen(name) : nullptr;
}

const char* __stdcall HostCommandLine::GetArgumentText(const char* name, DWORD index) {
    const std::string* argument = FindOccurrence(name, index);
    return argument ? argument->c_str() : nullptr;
}

HostPathUtilities::HostPathUtilities(int& liveObjects) : CountedObject(IID_IKpPathUtilities, liveObjects) {}

namespace {

// A path a user could mean on a command line: no character that no file name may hold.
bool HoldsOnlyNameCharacters(const char* path) {
    // The cast keeps bytes above 127 from comparing as negative and passing for control
    // characters. Colon and backslash are let through, as paths need them; a forward slash is not.
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32 || strchr("<>\"/|?*", *p)) return false;
    return true;
}

bool HasFullPath(const char* path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    // Zero means failure, and MAX_PATH or more is the size a larger buffer would need. The path
    // need not exist.
    return length > 0 && length < MAX_PATH;
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BOOL __stdcall HostPathUtilities::ValidatePath(const char* path, DWORD flags) {
    if (!path || !HasFullPath(path)) return FALSE;
    if ((flags & PathUsableOnCommandLine) && !HoldsOnlyNameCharacters(path)) return FALSE;
    // The directory and file flags count only together with PathExists; with both set, no existing
    // path passes.
    if (!(flags & PathExists)) return TRUE;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((flags & PathIsDirectory) && !directory) return FALSE;
    if ((flags & PathIsFile) && directory) return FALSE;
    return TRUE;
}

// Not aware of double-byte characters, and a UNC path's leading backslashes
// are lost, so it lands relative to the current directory.
HRESULT __stdcall HostPathUtilities::CreateDirectoryTree(const char* path, DWORD) {
    if (!path) return E_POINTER;
    std::string built;
    // Builds the path part by part: a//b/c tries a, a\b and a\b\c, and the empty part between the
    // doubled separators is skipped.
    for (const char* part = path; *part;) {
        size_t length = strcspn(part, "/\\");
        if (length > 0) {
            if (!built.empty()) built += '\\';
            built.append(part, length);
            // The result is not looked at, since a leading part often exists already or is a drive
            // such as C:; the check at the end decides.
            CreateDirectoryA(built.c_str(), nullptr);
        }
        part += length;
        if (*part) ++part;
    }
    return !built.empty() && IsDirectory(built) ? S_OK : E_FAIL;
}
