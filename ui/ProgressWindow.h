// SPDX-License-Identifier: GPL-2.0-or-later
// The window that shows a destination whose file work takes long: which
// destination, what is being done, how far the copy is, and one button,
// Skip.  Modal over KeePass's main window while it is open; one object
// serves every destination of a run, a window of its own each time.
#pragma once

#include <windows.h>

#include <string>

#include "backup/ProgressView.h"

class ProgressWindow final : public ProgressView {
public:
    ProgressWindow() = default;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ~ProgressWindow() { Close(); }

    void Open(HWND owner, int number, const std::string& folder) override;
    bool IsOpen() const override { return window_ != nullptr; }
    void Show(WorkStage stage, ULONGLONG copied, ULONGLONG total) override;
    bool SkipChosen() const override { return skipChosen_; }
    bool TakeMessage(MSG& message) override;
    void Close() override;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Only a text that changed is set, so the window does not flicker.
    void SetText(int control, const std::string& text);

    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    bool ownerWasEnabled_ = false;
    bool skipChosen_ = false;
};
