// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/FileSystemFaults.h"

#include <algorithm>

namespace {

FileSystemFaults* active = nullptr;

template <class Function>
Function Real(const char* function) {
    // Looks the original up by its import name, so the name must be spelled as in Replacements;
    // decltype at the call sites keeps signature and calling convention those of the real
    // function.
    return active->Real<Function>(function);
}

// Logs the call and waits while it is held; true (with the last error set)
// when it is to fail.  The test may remove the hooks during the wait, so a
// replacement takes the real function before it asks.
bool Fails(const char* function, std::vector<std::string> paths) {
    DWORD error = ERROR_SUCCESS;
    HANDLE hold = nullptr;
    bool fails = active->Fails(function, std::move(paths), error, hold);
    if (hold) {
        active->SetHolding(true, GetCurrentThreadId());
        FileSystemFaults* holder = active;
        WaitForSingleObject(hold, INFINITE);
        if (active == holder) holder->SetHolding(false, GetCurrentThreadId());
    }
    if (fails) SetLastError(error);
    return fails;
}

constexpr LONGLONG CopyPartSize = 64 * 1024;

LONGLONG FileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Tells the routine of each part as Windows does; false when it ended the copy.
bool TellCopyParts(FileSystemFaults* faults, bool held, const char* to, LPPROGRESS_ROUTINE routine, void* data) {
    LARGE_INTEGER total, done;
    total.QuadPart = FileSize(to);
    int part = 0;
    for (done.QuadPart = 0; done.QuadPart < total.QuadPart;) {
        done.QuadPart = std::min(done.QuadPart + CopyPartSize, total.QuadPart);
        ++part;
        if (HANDLE hold = held ? faults->PartHold(part) : nullptr) {
            faults->SetHolding(true, GetCurrentThreadId());
            WaitForSingleObject(hold, INFINITE);
            faults->SetHolding(false, GetCurrentThreadId());
        }
        DWORD answer = routine(total, done, total, done, 1, CALLBACK_CHUNK_FINISHED, nullptr, nullptr, data);
        if (answer == PROGRESS_QUIET) return true;
        if (answer == PROGRESS_CANCEL || answer == PROGRESS_STOP) {
            if (answer == PROGRESS_CANCEL) DeleteFileA(to);
            SetLastError(ERROR_REQUEST_ABORTED);
            return false;
        }
    }
    return true;
}

BOOL __stdcall FaultyCopyFile(const char* from, const char* to, BOOL failIfExists) {
    auto real = Real<decltype(&CopyFileA)>("CopyFileA");
    if (Fails("CopyFileA", {from, to})) return FALSE;
    if (!real(from, to, failIfExists)) return FALSE;
    if (active) active->Copied(to);
    return TRUE;
}

BOOL __stdcall FaultyCopyFileEx(const char* from, const char* to, LPPROGRESS_ROUTINE routine, void* data,
                                BOOL* cancel, DWORD flags) {
    auto real = Real<decltype(&CopyFileExA)>("CopyFileExA");
    FileSystemFaults* faults = active;
    if (Fails("CopyFileExA", {from, to})) return FALSE;
    bool held = faults->FirstCopy();
    if (!real(from, to, nullptr, nullptr, cancel, flags)) return FALSE;
    if (routine && !TellCopyParts(faults, held, to, routine, data)) return FALSE;
    if (active) active->Copied(to);
    return TRUE;
}

BOOL __stdcall FaultyMoveFile(const char* from, const char* to) {
    auto real = Real<decltype(&MoveFileA)>("MoveFileA");
    if (Fails("MoveFileA", {from, to})) return FALSE;
    return real(from, to);
}

BOOL __stdcall FaultyMoveFileEx(const char* from, const char* to, DWORD flags) {
    auto real = Real<decltype(&MoveFileExA)>("MoveFileExA");
    if (Fails("MoveFileExA", {from, to})) return FALSE;
    return real(from, to, flags);
}

BOOL __stdcall FaultyDeleteFile(const char* path) {
    auto real = Real<decltype(&DeleteFileA)>("DeleteFileA");
    if (Fails("DeleteFileA", {path})) return FALSE;
    return real(path);
}

DWORD __stdcall FaultyGetFileAttributes(const char* path) {
    auto real = Real<decltype(&GetFileAttributesA)>("GetFileAttributesA");
    if (Fails("GetFileAttributesA", {path})) return INVALID_FILE_ATTRIBUTES;
    return real(path);
}

BOOL __stdcall FaultySetFileAttributes(const char* path, DWORD attributes) {
    auto real = Real<decltype(&SetFileAttributesA)>("SetFileAttributesA");
    if (Fails("SetFileAttributesA", {path})) return FALSE;
    return real(path, attributes);
}

BOOL __stdcall FaultyCreateDirectory(const char* path, SECURITY_ATTRIBUTES* security) {
    auto real = Real<decltype(&CreateDirectoryA)>("CreateDirectoryA");
    if (Fails("CreateDirectoryA", {path})) return FALSE;
    return real(path, security);
}

HANDLE __stdcall FaultyFindFirstFile(const char* pattern, WIN32_FIND_DATAA* found) {
    auto real = Real<decltype(&FindFirstFileA)>("FindFirstFileA");
    if (Fails("FindFirstFileA", {pattern})) return INVALID_HANDLE_VALUE;
    HANDLE search = real(pattern, found);
    if (search != INVALID_HANDLE_VALUE && active) active->RememberHandle(search, pattern);
    return search;
}

BOOL __stdcall FaultyFindNextFile(HANDLE search, WIN32_FIND_DATAA* found) {
    auto real = Real<decltype(&FindNextFileA)>("FindNextFileA");
    if (Fails("FindNextFileA", {active->OpenedPath(search)})) return FALSE;
    return real(search, found);
}

// Closes a handle that the hooked calls gave; a failing close still closes,
// as a leaked handle would lock the file for every later run.
BOOL CloseLogged(const char* function, HANDLE handle, BOOL(WINAPI* close)(HANDLE)) {
    if (!active || !active->IsFileHandle(handle)) return close(handle);
    std::string path = active->OpenedPath(handle);
    active->ForgetHandle(handle);
    if (!Fails(function, {path})) return close(handle);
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
    auto real = Real<decltype(&CreateFileA)>("CreateFileA");
    if (Fails("CreateFileA", {path})) return INVALID_HANDLE_VALUE;
    HANDLE file = real(path, access, share, security, disposition, flags, model);
    if (file != INVALID_HANDLE_VALUE && active) active->RememberHandle(file, path);
    return file;
}

BOOL __stdcall FaultyFlushFileBuffers(HANDLE file) {
    auto real = Real<decltype(&FlushFileBuffers)>("FlushFileBuffers");
    if (Fails("FlushFileBuffers", {active->OpenedPath(file)})) return FALSE;
    return real(file);
}

BOOL __stdcall FaultyCloseHandle(HANDLE handle) {
    return CloseLogged("CloseHandle", handle, Real<decltype(&CloseHandle)>("CloseHandle"));
}

// Neither logged nor failed: the run's pauses between tries at a lock that
// a failing call reported held take no time, and their number stays as it
// is.  This host's own Sleep is not hooked.
void __stdcall Pause(DWORD milliseconds) {
    FileSystemFaults* faults = active;
    if (faults && faults->PausesTakeTime()) Sleep(milliseconds);
}

struct Replacement {
    const char* function;
    void* replacement;
};

const Replacement Replacements[] = {
    {"CopyFileA", reinterpret_cast<void*>(&FaultyCopyFile)},
    {"CopyFileExA", reinterpret_cast<void*>(&FaultyCopyFileEx)},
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
    {"Sleep", reinterpret_cast<void*>(&Pause)},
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

void FileSystemFaults::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    paths_.clear();
    threads_.clear();
    copies_ = 0;
}

bool FileSystemFaults::FirstCopy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ++copies_ == 1;
}

void FileSystemFaults::HoldCall(int number, HANDLE release) {
    std::lock_guard<std::mutex> lock(mutex_);
    heldCall_ = number;
    callRelease_ = release;
}

void FileSystemFaults::HoldCopyPart(int part, HANDLE release) {
    std::lock_guard<std::mutex> lock(mutex_);
    heldPart_ = part;
    partRelease_ = release;
}

void FileSystemFaults::HoldEveryCopyPart(HANDLE release) {
    HoldCopyPart(-1, release);
}

void FileSystemFaults::LetPausesTakeTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    pausesTakeTime_ = true;
}

bool FileSystemFaults::PausesTakeTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pausesTakeTime_;
}

DWORD FileSystemFaults::HeldThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldThread_;
}

bool FileSystemFaults::Holding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
}

void FileSystemFaults::SetHolding(bool holding, DWORD thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = holding;
    heldThread_ = thread;
}

HANDLE FileSystemFaults::PartHold(int part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heldPart_ == -1 || heldPart_ == part ? partRelease_ : nullptr;
}

bool FileSystemFaults::Fails(const char* function, std::vector<std::string> paths, DWORD& error, HANDLE& hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(function);
    paths_.push_back(std::move(paths));
    threads_.push_back(GetCurrentThreadId());
    int number = static_cast<int>(calls_.size());
    hold = number == heldCall_ ? callRelease_ : nullptr;
    error = error_;
    return number >= firstFailing_ && number <= lastFailing_;
}

void FileSystemFaults::Arm(int first, int last, DWORD error) {
    std::lock_guard<std::mutex> lock(mutex_);
    firstFailing_ = first;
    lastFailing_ = last;
    error_ = error;
}

void FileSystemFaults::RememberHandle(HANDLE handle, const char* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[handle] = path;
}

void FileSystemFaults::ForgetHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(handle);
}

bool FileSystemFaults::IsFileHandle(HANDLE handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.count(handle) != 0;
}

std::string FileSystemFaults::OpenedPath(HANDLE handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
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
