// SPDX-License-Identifier: GPL-2.0-or-later
#include "ui/ProgressWindow.h"

#include "ProgressDialogRes.h"
#include "host/HostContext.h"
#include "host/LocalisedText.h"
#include "text/FormatText.h"

namespace {

constexpr size_t LineSize = 300;

const char* StageText(WorkStage stage) {
    switch (stage) {
        case WorkStage::Waiting: return LoadText(40045, "SD_WAITING");
        case WorkStage::Copying: return LoadText(40046, "SD_COPYING");
        case WorkStage::Flushing: return LoadText(40047, "SD_FLUSHING");
        case WorkStage::Moving: return LoadText(40048, "SD_MOVING");
        default: return LoadText(40044, "SD_OPENING");
    }
}

// "1048576 of 5242880 bytes"; nothing before the copy has told its size.
std::string BytesText(WorkStage stage, ULONGLONG copied, ULONGLONG total) {
    if (stage != WorkStage::Copying || total == 0) return std::string();
    char figures[LineSize];
    char ofTotal[LineSize];
    char total10[32];
    FormatText(total10, "%I64u", total);
    FormatText(ofTotal, LoadText(40049, "SD_OFBYTES"), total10);
    FormatText(figures, "%I64u %s", copied, ofTotal);
    return figures;
}

}  // namespace

void ProgressWindow::Open(HWND owner, int number, const std::string& folder) {
    Close();
    window_ = CreateDialogParamA(GetHostContext().moduleHandle, MAKEINTRESOURCEA(IDD_PROGRESS), owner, &Procedure,
                                 reinterpret_cast<LPARAM>(this));
    if (!window_) return;
    owner_ = owner;
    SetWindowTextA(window_, GetHostContext().caption);
    char destination[LineSize];
    FormatText(destination, LoadText(40043, "SD_DESTNUM"), number);
    SetText(IDC_PROGRESS_DESTINATION, destination);
    SetText(IDC_PROGRESS_FOLDER, folder);
    SetText(IDCANCEL, LoadText(40050, "SD_SKIP"));
    // Modal as a dialog box is: the owner takes no input until the window goes.
    ownerWasEnabled_ = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled_) EnableWindow(owner, FALSE);
    ShowWindow(window_, SW_SHOW);
}

void ProgressWindow::Show(WorkStage stage, ULONGLONG copied, ULONGLONG total) {
    if (!window_) return;
    SetText(IDC_PROGRESS_STAGE, StageText(stage));
    SetText(IDC_PROGRESS_BYTES, BytesText(stage, copied, total));
}

bool ProgressWindow::TakeMessage(MSG& message) {
    return window_ && IsDialogMessageA(window_, &message);
}

// The owner is enabled first, so that it, and no other program, becomes active.
// A Skip was for this destination only.
void ProgressWindow::Close() {
    skipChosen_ = false;
    if (!window_) return;
    if (ownerWasEnabled_) EnableWindow(owner_, TRUE);
    DestroyWindow(window_);
    window_ = nullptr;
}

void ProgressWindow::SetText(int control, const std::string& text) {
    char shown[LineSize] = "";
    GetDlgItemTextA(window_, control, shown, sizeof shown);
    if (text != shown) SetDlgItemTextA(window_, control, text.c_str());
}

// Skip, Escape and the close box all come as IDCANCEL.
INT_PTR CALLBACK ProgressWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrA(window, DWLP_USER, lParam);
            return TRUE;
        }
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(window, DWLP_USER));
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && self) {
            self->skipChosen_ = true;
            return TRUE;
        }
    } catch (...) {
        // A window procedure lets nothing through to the host.
    }
    return FALSE;
}
