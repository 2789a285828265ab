// SPDX-License-Identifier: GPL-2.0-or-later
// Hooks on the file-system functions that one loaded module imports: while
// installed they log the module's calls in order, with the paths they name,
// and can make chosen calls fail without doing anything, with a chosen last
// error, as a locked file, a full disk or a pulled-out stick would, or
// hold a chosen call until the test lets it go, as a share that does not
// answer would.  While installed, the module's Sleep returns at once, unless
// the test lets pauses take their time.  One instance at a time; the module
// may call from any thread.
//
// Wine's CopyFileExA never calls its progress routine, so the hook calls it
// as Windows does, a part of 64 KiB at a time, once the copy is made, and
// ends the copy as Windows does when the routine says to.
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <map>
#include <mutex>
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
    // Call `number` (counted as FailCall counts) waits until `release` is
    // set, then goes on (or fails, when armed to).  Neither handle is owned.
    void HoldCall(int number, HANDLE release);
    // The first copy's progress routine (since ClearCalls) is not called for
    // part `part` (from 1) until `release` is set; with a semaphore, one
    // part for each release.
    void HoldCopyPart(int part, HANDLE release);
    void HoldEveryCopyPart(HANDLE release);
    // The module's Sleep sleeps: a wait for a lock that another run really
    // holds lasts the time it is meant to, not just its number of tries,
    // which the hooked calls can use up before the test lets the other run go.
    void LetPausesTakeTime();
    bool PausesTakeTime() const;
    // The thread of the last call that was held, 0 before any: the worker
    // a test waits for to end.
    DWORD HeldThread() const;
    // True while a held call or part waits.
    bool Holding() const;
    void SetHolding(bool holding, DWORD thread);
    // Runs after each CopyFileA that copied, with its target: another program
    // opening the fresh file, say.
    void OnCopied(std::function<void(const std::string& target)> action) { onCopied_ = std::move(action); }
    void Copied(const char* target) const {
        if (onCopied_) onCopied_(target);
    }
    void ClearCalls();

    // The thread that made each of those calls.
    const std::vector<DWORD>& CallThreads() const { return threads_; }
    // "CopyFileA", "MoveFileA", ... in the order made, failed ones included.
    const std::vector<std::string>& Calls() const { return calls_; }
    // The paths each of those calls named, in argument order (from, then to);
    // for a call on a file or search handle, the path CreateFileA opened it
    // with or the pattern FindFirstFileA searched for ("" for a handle neither gave).
    const std::vector<std::vector<std::string>>& Paths() const { return paths_; }

    // For the replacement functions.  Logs the call; true when it is to fail,
    // with `error` the error to set; `hold` is the event to wait for first.
    bool Fails(const char* function, std::vector<std::string> paths, DWORD& error, HANDLE& hold);
    // Counts a copy; true for the first since ClearCalls.
    bool FirstCopy();
    // The event that part `part` of the first copy waits for, or null.
    HANDLE PartHold(int part) const;
    // Only CloseHandle of a handle that CreateFileA gave, and FindClose of one
    // that FindFirstFileA gave, counts: the module's runtime closes handles of its own.  A failing CloseHandle still closes,
    // as a leaked handle would lock the file for every later run.
    void RememberHandle(HANDLE handle, const char* path);
    void ForgetHandle(HANDLE handle);
    bool IsFileHandle(HANDLE handle) const;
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
    std::vector<DWORD> threads_;
    std::map<HANDLE, std::string> files_;
    std::function<void(const std::string&)> onCopied_;
    mutable std::mutex mutex_;
    int heldCall_ = 0;
    HANDLE callRelease_ = nullptr;
    int heldPart_ = 0;  // -1: every part
    int copies_ = 0;    // CopyFileExA calls since ClearCalls
    HANDLE partRelease_ = nullptr;
    bool holding_ = false;
    bool pausesTakeTime_ = false;
    DWORD heldThread_ = 0;
    int firstFailing_ = 0;
    int lastFailing_ = -1;
    DWORD error_ = ERROR_SUCCESS;
};

const char* ErrorName(DWORD error);
