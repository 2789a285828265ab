// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/ProgressWatcher.h"

#include "res/ProgressDialogRes.h"

namespace {

constexpr UINT TickMs = 15;
constexpr UINT AnswerLimitMs = 250;
ProgressWatcher* watching = nullptr;

std::string ItemText(HWND window, int id) {
    char text[512] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

BOOL CALLBACK FindProgress(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && GetDlgItem(window, IDC_PROGRESS_STAGE)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

const char* SkipByName(SkipBy by) {
    switch (by) {
        case SkipBy::Button: return "Skip";
        case SkipBy::Escape: return "Escape";
        default: return "the close box";
    }
}

// As the user does it: a click, a key through the dialog's keyboard handling, the system menu's close.
void PressSkip(HWND window, SkipBy by) {
    switch (by) {
        case SkipBy::Button:
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            break;
        case SkipBy::Escape:
            PostMessageA(GetDlgItem(window, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0);
            break;
        case SkipBy::CloseBox:
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

HWND OpenProgressWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindProgress, reinterpret_cast<LPARAM>(&found));
    return found;
}

ProgressWatcher::ProgressWatcher(std::function<int()> dialogsShown)
    : dialogsShown_(std::move(dialogsShown)), timer_(SetTimer(nullptr, 0, TickMs, &OnTimer)), started_(GetTickCount()) {
    watching = this;
}

ProgressWatcher::~ProgressWatcher() {
    KillTimer(nullptr, timer_);
    watching = nullptr;
}

void CALLBACK ProgressWatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (watching) watching->Look();
}

void ProgressWatcher::Look() {
    HWND window = OpenProgressWindow();
    if (!window) return;
    if (windows_.empty() || windows_.back() != window) windows_.push_back(window);
    HWND owner = GetWindow(window, GW_OWNER);
    ProgressShown shown{ItemText(window, IDC_PROGRESS_DESTINATION),
                        ItemText(window, IDC_PROGRESS_FOLDER),
                        ItemText(window, IDC_PROGRESS_STAGE),
                        ItemText(window, IDC_PROGRESS_BYTES),
                        GetTickCount() - started_,
                        owner,
                        owner && IsWindowEnabled(owner) != FALSE,
                        dialogsShown_()};
    const ProgressShown* last = changes_.empty() ? nullptr : &changes_.back();
    if (!last || last->destination != shown.destination || last->folder != shown.folder ||
        last->stage != shown.stage || last->bytes != shown.bytes)
        changes_.push_back(shown);
    if (onTick) onTick(window);
}

HostAnswerCheck::HostAnswerCheck(HWND mainWindow) {
    asker_ = std::thread([this, mainWindow] {
        DWORD began = GetTickCount();
        while (!stop_) {
            DWORD start = GetTickCount();
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(mainWindow, WM_NULL, 0, 0, SMTO_NORMAL, AnswerLimitMs, &result)) ++unanswered_;
            DWORD took = GetTickCount() - start;
            if (took > slowest_) {
                slowest_ = took;
                slowestAt_ = start - began;
            }
            ++asked_;
            Sleep(20);
        }
        stopped_ = true;
    });
}

// The main window's thread answers a question still on its way while it
// waits for the asker to end, so the wait itself counts as no silence.
void HostAnswerCheck::Stop() {
    stop_ = true;
    if (!asker_.joinable()) return;
    MSG message;
    while (!stopped_) {
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(1);
    }
    asker_.join();
}
