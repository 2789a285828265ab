// Answers every modal dialog that becomes active on this thread while it is
// installed, by posting one command (IDOK or IDCANCEL) to it, so a dialog
// opened by the plug-in never waits for a person.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class DialogAnswerer {
public:
    explicit DialogAnswerer(int command);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    bool Installed() const { return hook_ != nullptr; }
    // Titles of the dialogs answered, in order.
    const std::vector<std::string>& Titles() const { return titles_; }
    // Called with each dialog's title as it is answered.
    std::function<void(const std::string&)> onDialog;

private:
    static LRESULT CALLBACK OnCbtEvent(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND dialog);

    HHOOK hook_ = nullptr;
    int command_;
    std::vector<HWND> answered_;
    std::vector<std::string> titles_;
};
