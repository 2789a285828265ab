// Hooks on the file-system functions that one loaded module imports: while
// installed they log the module's calls in order, with the paths they name,
// and can make chosen calls fail without doing anything, with a chosen last
// error, as a locked file, a full disk or a pulled-out stick would.  While
// installed, the module's Sleep returns at once.  One instance at a time.
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testhost/ImportHook.h"

class FileSystemFaults {
public:
    explicit FileSystemFaults(HMODULE module);
    ~FileSystemFaults();
    FileSystemFaults(const FileSystemFaults&) = delete;
    FileSystemFaults& operator=(const FileSystemFaults&) = delete;

    // Calls are numbered from 1 since the last ClearCalls.
    void FailCall(int number, DWORD error) { Arm(number, number, error); }
    void FailFromCall(int number, DWORD error) { Arm(number, INT_MAX, error); }
    void Heal() { Arm(0, -1, ERROR_SUCCESS); }
    // Runs after each CopyFileA that copied, with its target: another program
    // opening the fresh file, say.
    void OnCopied(std::function<void(const std::string& target)> action) { onCopied_ = std::move(action); }
    void Copied(const char* target) const {
        if (onCopied_) onCopied_(target);
    }
    void ClearCalls() {
        calls_.clear();
        paths_.clear();
    }

    // "CopyFileA", "MoveFileA", ... in the order made, failed ones included.
    const std::vector<std::string>& Calls() const { return calls_; }
    // The paths each of those calls named, in argument order (from, then to);
    // for a call on a file or search handle, the path CreateFileA opened it
    // with or the pattern FindFirstFileA searched for ("" for a handle neither gave).
    const std::vector<std::vector<std::string>>& Paths() const { return paths_; }

    // For the replacement functions.  Logs the call; true when it is to fail
    // (its last error already set).
    bool Fails(const char* function, std::vector<std::string> paths);
    // Only CloseHandle of a handle that CreateFileA gave, and FindClose of one
    // that FindFirstFileA gave, counts: the module's runtime closes handles of its own.  A failing CloseHandle still closes,
    // as a leaked handle would lock the file for every later run.
    void RememberHandle(HANDLE handle, const char* path) { files_[handle] = path; }
    void ForgetHandle(HANDLE handle) { files_.erase(handle); }
    bool IsFileHandle(HANDLE handle) const { return files_.count(handle) != 0; }
    std::string OpenedPath(HANDLE handle) const;
    template <class Function>
    Function Real(const char* function) const {
        return reinterpret_cast<Function>(Original(function));
    }

private:
    void Arm(int first, int last, DWORD error);
    void* Original(const char* function) const;

    std::vector<std::pair<std::string, ImportHook>> hooks_;
    std::vector<std::string> calls_;
    std::vector<std::vector<std::string>> paths_;
    std::map<HANDLE, std::string> files_;
    std::function<void(const std::string&)> onCopied_;
    int firstFailing_ = 0;
    int lastFailing_ = -1;
    DWORD error_ = ERROR_SUCCESS;
};

const char* ErrorName(DWORD error);
