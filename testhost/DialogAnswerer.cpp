// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/DialogAnswerer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

DialogAnswerer* activeAnswerer = nullptr;

bool IsDialogWindow(HWND window) {
    char className[16];
    // The system's class for dialogs; a longer class name is cut to fit the buffer and still does
    // not match.
    return GetClassNameA(window, className, sizeof className) && strcmp(className, "#32770") == 0;
}

void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int DefaultButtonId(HWND dialog) {
    // The reply holds DC_HASDEFID in its high word and the button's id in its low word; a dialog
    // without a default button gets IDOK.
    LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
}

}  // namespace

DialogAnswerer::DialogAnswerer(DialogAnswer answer) : answer_(answer) {
    Install();
}

DialogAnswerer::DialogAnswerer(int commandId) : DialogAnswerer(std::vector<int>{commandId}) {}

DialogAnswerer::DialogAnswerer(std::vector<int> commandIds) : commandIds_(std::move(commandIds)) {
    Install();
}

void DialogAnswerer::Install() {
    hook_ = SetWindowsHookExA(WH_CBT, &DialogAnswerer::OnCbtEvent, nullptr, GetCurrentThreadId());
    if (hook_) activeAnswerer = this;
}

DialogAnswerer::~DialogAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (activeAnswerer == this) activeAnswerer = nullptr;
}

// Activation comes after WM_INITDIALOG, so the title is the one the dialog
// set itself, and the posted message waits in the dialog's own loop.
LRESULT CALLBACK DialogAnswerer::OnCbtEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && activeAnswerer) activeAnswerer->Answer(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogAnswerer::Answer(HWND dialog) {
    if (!IsDialogWindow(dialog)) return;
    // A dialog is activated again when, say, a message box above it closes; that must not log it
    // or post its answer twice.
    if (std::find(answered_.begin(), answered_.end(), dialog) != answered_.end()) return;
    answered_.push_back(dialog);
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    titles_.emplace_back(title);
    owners_.push_back(GetWindow(dialog, GW_OWNER));
    if (onDialog) onDialog(titles_.back());
    if (!commandIds_.empty())
        for (int id : commandIds_) Click(dialog, id);
    else if (answer_ == DialogAnswer::PressDefaultButton) Click(dialog, DefaultButtonId(dialog));
    else PostMessageA(dialog, WM_CLOSE, 0, 0);
}

const char* AnswerName(DialogAnswer answer) {
    return answer == DialogAnswer::PressDefaultButton ? "default button" : "closed";
}
