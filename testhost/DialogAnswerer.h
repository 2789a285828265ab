// SPDX-License-Identifier: GPL-2.0-or-later
// Answers every modal dialog that becomes active on this thread while it is
// installed, so a dialog opened by the plug-in never waits for a person:
// presses the dialog's default push button (as Enter does), closes the
// dialog (WM_CLOSE, as a close box would), or clicks controls by their ids.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

enum class DialogAnswer { PressDefaultButton, Close };

class DialogAnswerer {
public:
    explicit DialogAnswerer(DialogAnswer answer);
    explicit DialogAnswerer(int commandId);
    // Clicks each control in turn, in every dialog that becomes active.
    explicit DialogAnswerer(std::vector<int> commandIds);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    bool Installed() const { return hook_ != nullptr; }
    // Titles of the dialogs answered, in order.
    const std::vector<std::string>& Titles() const { return titles_; }
    // Each dialog answered, in order; the latest is there when onDialog is called.
    const std::vector<HWND>& Dialogs() const { return answered_; }
    // The owner window of each dialog answered, in the same order.
    const std::vector<HWND>& Owners() const { return owners_; }
    // Called with each dialog's title as it is answered.
    std::function<void(const std::string&)> onDialog;

private:
    static LRESULT CALLBACK OnCbtEvent(int code, WPARAM wParam, LPARAM lParam);
    void Install();
    void Answer(HWND dialog);

    HHOOK hook_ = nullptr;
    DialogAnswer answer_ = DialogAnswer::PressDefaultButton;
    std::vector<int> commandIds_;  // clicked instead when there are any
    std::vector<HWND> answered_;
    std::vector<std::string> titles_;
    std::vector<HWND> owners_;
};

const char* AnswerName(DialogAnswer answer);
