// SPDX-License-Identifier: GPL-2.0-or-later
// Watches, from a timer of the test's own UI thread, the progress window that
// the plug-in opens inside its message loop: what it shows, when, over which
// owner; and acts on it, as a user would (Skip, Escape, the close box).  The
// timer only runs while someone dispatches the thread's messages, so the
// watcher also shows that the plug-in's loop does.  One at a time.
//
// A second thread asks the host's main window to answer (SendMessageTimeout)
// all along, and keeps the slowest answer.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct ProgressShown {
    std::string destination;
    std::string folder;
    std::string stage;
    std::string bytes;
    DWORD atMs;  // since the watcher began
    HWND owner;
    bool ownerEnabled;
    int dialogsShown;  // the host's count of modal dialogs at that moment
};

enum class SkipBy { Button, Escape, CloseBox };
const char* SkipByName(SkipBy by);
void PressSkip(HWND window, SkipBy by);

class ProgressWatcher {
public:
    // `dialogsShown` reads the host's count of modal dialogs.
    explicit ProgressWatcher(std::function<int()> dialogsShown);
    ~ProgressWatcher();
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    // Each state of the window that differed from the one before, in order.
    const std::vector<ProgressShown>& Changes() const { return changes_; }
    // How many progress windows were seen (each destination opens its own).
    int WindowsSeen() const { return static_cast<int>(windows_.size()); }
    // Called on each tick while a progress window is open.
    std::function<void(HWND window)> onTick;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Look();

    std::function<int()> dialogsShown_;
    UINT_PTR timer_ = 0;
    DWORD started_;
    std::vector<ProgressShown> changes_;
    std::vector<HWND> windows_;
};

// The progress window of this thread that is open, or null.
HWND OpenProgressWindow();

class HostAnswerCheck {
public:
    explicit HostAnswerCheck(HWND mainWindow);
    ~HostAnswerCheck() { Stop(); }
    HostAnswerCheck(const HostAnswerCheck&) = delete;
    HostAnswerCheck& operator=(const HostAnswerCheck&) = delete;

    void Stop();
    int Asked() const { return asked_; }
    int Unanswered() const { return unanswered_; }
    DWORD SlowestMs() const { return slowest_; }
    // When the slowest answer was asked for, from the start of the check.
    DWORD SlowestAtMs() const { return slowestAt_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<int> asked_{0};
    std::atomic<int> unanswered_{0};
    std::atomic<DWORD> slowest_{0};
    std::atomic<DWORD> slowestAt_{0};
    std::thread asker_;
};
