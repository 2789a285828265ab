/*
 * Redirects a module's imports of file functions to replacements that first ask the active
 * instance whether the call is to fail, and otherwise pass it on to the original. Fails logs the
 * call, and its place in the log decides whether it falls in the armed range. The replacements
 * have plain Win32 signatures with no room for an object, so they share one file-wide pointer that
 * must be set as long as a hook is in place. Handles from successful opens and searches are kept
 * with their paths, so later calls on a handle can be logged by path.
 */
#include "testhost/FileSystemFaults.h"

namespace {

FileSystemFaults* active = nullptr;

template <class Function>
Function Real(const char* function) {
    // Looks the original up by its import name, so the name must be spelled as in Replacements;
    // decltype at the call sites keeps signature and calling convention those of the real
    // function.
    return active->Real<Function>(function);
}

BOOL __stdcall FaultyCopyFile(const char* from, const char* to, BOOL failIfExists) {
    if (active->Fails("CopyFileA", {from, to})) return FALSE;
    if (!Real<decltype(&CopyFileA)>("CopyFileA")(from, to, failIfExists)) return FALSE;
    // Runs before the module gets control back, so the action can interfere with the fresh file
    // ahead of the module's next step.
    active->Copied(to);
    return TRUE;
}

BOOL __stdcall FaultyMoveFile(const char* from, const char* to) {
    if (active->Fails("MoveFileA", {from, to})) return FALSE;
    return Real<decltype(&MoveFileA)>("MoveFileA")(from, to);
}

BOOL __stdcall FaultyMoveFileEx(const char* from, const char* to, DWORD flags) {
    if (active->Fails("MoveFileExA", {from, to})) return FALSE;
    return Real<decltype(&MoveFileExA)>("MoveFileExA")(from, to, flags);
}

BOOL __stdcall FaultyDeleteFile(const char* path) {
    if (active->Fails("DeleteFileA", {path})) return FALSE;
    return Real<decltype(&DeleteFileA)>("DeleteFileA")(path);
}

DWORD __stdcall FaultyGetFileAttributes(const char* path) {
    // This function signals failure with INVALID_FILE_ATTRIBUTES; a FALSE here would read as a
    // successful query.
    if (active->Fails("GetFileAttributesA", {path})) return INVALID_FILE_ATTRIBUTES;
    return Real<decltype(&GetFileAttributesA)>("GetFileAttributesA")(path);
}

BOOL __stdcall FaultySetFileAttributes(const char* path, DWORD attributes) {
    if (active->Fails("SetFileAttributesA", {path})) return FALSE;
    return Real<decltype(&SetFileAttributesA)>("SetFileAttributesA")(path, attributes);
}

BOOL __stdcall FaultyCreateDirectory(const char* path, SECURITY_ATTRIBUTES* security) {
    if (active->Fails("CreateDirectoryA", {path})) return FALSE;
    return Real<decltype(&CreateDirectoryA)>("CreateDirectoryA")(path, security);
}

HANDLE __stdcall FaultyFindFirstFile(const char* pattern, WIN32_FIND_DATAA* found) {
    if (active->Fails("FindFirstFileA", {pattern})) return INVALID_HANDLE_VALUE;
    HANDLE search = Real<decltype(&FindFirstFileA)>("FindFirstFileA")(pattern, found);
    // A failed search gives no handle to follow, and storing INVALID_HANDLE_VALUE would make a
    // later close of that value look like a tracked one.
    if (search != INVALID_HANDLE_VALUE) active->RememberHandle(search, pattern);
    return search;
}

BOOL __stdcall FaultyFindNextFile(HANDLE search, WIN32_FIND_DATAA* found) {
    if (active->Fails("FindNextFileA", {active->OpenedPath(search)})) return FALSE;
    return Real<decltype(&FindNextFileA)>("FindNextFileA")(search, found);
}

// Closes a handle that the hooked calls gave; a failing close still closes,
// as a leaked handle would lock the file for every later run.
BOOL CloseLogged(const char* function, HANDLE handle, BOOL(WINAPI* close)(HANDLE)) {
    // Tested before Fails, so closing an untracked handle uses up no call number.
    if (!active->IsFileHandle(handle)) return close(handle);
    bool fails = active->Fails(function, {active->OpenedPath(handle)});
    // Comes after the path lookup, which needs the entry, and before the close, since Windows may
    // give the same value to an unrelated handle afterwards.
    active->ForgetHandle(handle);
    if (!fails) return close(handle);
    // The real close may change the last error, so the one that Fails set is held over it and put
    // back for the caller.
    DWORD error = GetLastError();
    close(handle);
    SetLastError(error);
    return FALSE;
}

BOOL __stdcall FaultyFindClose(HANDLE search) {
    return CloseLogged("FindClose", search, Real<decltype(&FindClose)>("FindClose"));
}

HANDLE __stdcall FaultyCreateFile(const char* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                  DWORD disposition, DWORD flags, HANDLE model) {
    if (active->Fails("CreateFileA", {path})) return INVALID_HANDLE_VALUE;
    HANDLE file = Real<decltype(&CreateFileA)>("CreateFileA")(path, access, share, security, disposition, flags, model);
    if (file != INVALID_HANDLE_VALUE) active->RememberHandle(file, path);
    return file;
}

BOOL __stdcall FaultyFlushFileBuffers(HANDLE file) {
    // Unlike a close, a flush of an untracked handle is logged and numbered too, with an empty
    // path.
    if (active->Fails("FlushFileBuffers", {active->OpenedPath(file)})) return FALSE;
    return Real<decltype(&FlushFileBuffers)>("FlushFileBuffers")(file);
}

BOOL __stdcall FaultyCloseHandle(HANDLE handle) {
    return CloseLogged("CloseHandle", handle, Real<decltype(&CloseHandle)>("CloseHandle"));
}

// Neither logged nor failed: the run's pauses between tries at a lock that
// a failing call reported held take no time, and their number stays as it is.
void __stdcall NoPause(DWORD) {}

struct Replacement {
    const char* function;
    void* replacement;
};

// The names serve both to find the import and to look up the original, so they must match the
// names the replacements pass to Real.
const Replacement Replacements[] = {
    {"CopyFileA", reinterpret_cast<void*>(&FaultyCopyFile)},
    {"MoveFileA", reinterpret_cast<void*>(&FaultyMoveFile)},
    {"MoveFileExA", reinterpret_cast<void*>(&FaultyMoveFileEx)},
    {"DeleteFileA", reinterpret_cast<void*>(&FaultyDeleteFile)},
    {"GetFileAttributesA", reinterpret_cast<void*>(&FaultyGetFileAttributes)},
    {"SetFileAttributesA", reinterpret_cast<void*>(&FaultySetFileAttributes)},
    {"CreateDirectoryA", reinterpret_cast<void*>(&FaultyCreateDirectory)},
    {"FindFirstFileA", reinterpret_cast<void*>(&FaultyFindFirstFile)},
    {"FindNextFileA", reinterpret_cast<void*>(&FaultyFindNextFile)},
    {"FindClose", reinterpret_cast<void*>(&FaultyFindClose)},
    {"CreateFileA", reinterpret_cast<void*>(&FaultyCreateFile)},
    {"FlushFileBuffers", reinterpret_cast<void*>(&FaultyFlushFileBuffers)},
    {"CloseHandle", reinterpret_cast<void*>(&FaultyCloseHandle)},
    {"Sleep", reinterpret_cast<void*>(&NoPause)},
};

}  // namespace

FileSystemFaults::FileSystemFaults(HMODULE module) {
    // Set before the first hook goes in, because a replacement uses it as soon as the module
    // calls.
    active = this;
    for (const Replacement& r : Replacements) {
        ImportHook hook(module, "kernel32.dll", r.function, r.replacement);
        // Only hooks that took hold are kept, each under the name that Original searches for.
        if (hook.Installed()) hooks_.emplace_back(r.function, std::move(hook));
    }
}

FileSystemFaults::~FileSystemFaults() {
    // The hooks go before the pointer is cleared; a replacement called in the other order would
    // work on a null instance.
    hooks_.clear();
    if (active == this) active = nullptr;
}

bool FileSystemFaults::Fails(const char* function, std::vector<std::string> paths) {
    calls_.push_back(function);
    paths_.push_back(std::move(paths));
    // The call is already in the log, so the log's size is its number, starting at 1. After
    // FailCall(3, error) the range is 3 to 3: calls 1 and 2 pass, the third fails and the fourth
    // passes again. Heal's range from 0 to -1 holds no number.
    int number = static_cast<int>(calls_.size());
    if (number < firstFailing_ || number > lastFailing_) return false;
    SetLastError(error_);
    return true;
}

// The numbers count from the last ClearCalls, not from the arming: with five calls logged,
// FailCall(2, error) hits nothing until the log is cleared.
void FileSystemFaults::Arm(int first, int last, DWORD error) {
    firstFailing_ = first;
    lastFailing_ = last;
    error_ = error;
}

std::string FileSystemFaults::OpenedPath(HANDLE handle) const {
    auto file = files_.find(handle);
    return file == files_.end() ? "" : file->second;
}

void* FileSystemFaults::Original(const char* function) const {
    for (const auto& [name, hook] : hooks_)
        if (name == function) return hook.Original();
    return nullptr;
}

const char* ErrorName(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
        case ERROR_SHARING_VIOLATION: return "ERROR_SHARING_VIOLATION";
        case ERROR_DISK_FULL: return "ERROR_DISK_FULL";
        default: return "another error";
    }
}
