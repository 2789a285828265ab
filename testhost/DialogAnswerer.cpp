#include "testhost/DialogAnswerer.h"

#include <algorithm>
#include <cstring>

namespace {

DialogAnswerer* activeAnswerer = nullptr;

bool IsDialogWindow(HWND window) {
    char className[16];
    return GetClassNameA(window, className, sizeof className) && strcmp(className, "#32770") == 0;
}

}  // namespace

DialogAnswerer::DialogAnswerer(int command) : command_(command) {
    hook_ = SetWindowsHookExA(WH_CBT, &DialogAnswerer::OnCbtEvent, nullptr, GetCurrentThreadId());
    if (hook_) activeAnswerer = this;
}

DialogAnswerer::~DialogAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (activeAnswerer == this) activeAnswerer = nullptr;
}

// Activation comes after WM_INITDIALOG, so the title is the one the dialog
// set itself, and the posted command waits in the dialog's own loop.
LRESULT CALLBACK DialogAnswerer::OnCbtEvent(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && activeAnswerer) activeAnswerer->Answer(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogAnswerer::Answer(HWND dialog) {
    if (!IsDialogWindow(dialog)) return;
    if (std::find(answered_.begin(), answered_.end(), dialog) != answered_.end()) return;
    answered_.push_back(dialog);
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    titles_.emplace_back(title);
    if (onDialog) onDialog(titles_.back());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(command_, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, command_)));
}
