// SPDX-License-Identifier: GPL-2.0-or-later
// Drives the real options dialog from inside its own modal message loop: a
// hook notices the dialog's WM_INITDIALOG, and a timer on the dialog runs the
// test's script once the dialog is up.  Controls are read and worked with the
// messages a user's actions send, by their resource ids.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testhost/PluginLoader.h"

class DialogControls {
public:
    explicit DialogControls(HWND dialog) : dialog_(dialog) {}

    HWND Handle() const { return dialog_; }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    std::string Title() const;
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    // What the dialog hears when the keyboard focus leaves an edit.
    void LeaveEdit(int id);
    // Types the text into the edit and leaves it.
    void Enter(int id, const std::string& text);
    void Click(int id);
    // A click with the left mouse button as Windows delivers it: the press
    // moves the focus to the control while the button is down; the release
    // reaches the control only when no box took it in between.
    void ClickWithMouse(int id, bool releaseReachesControl);
    // Moves the keyboard focus, with the notifications that brings.
    void FocusOn(int id);
    // Selecting a row as a click in the list does.
    void SelectRow(int row);
    std::vector<std::string> Rows() const;
    int SelectedRow() const;
    bool Enabled(int id) const;
    bool Checked(int id) const;
    // A key pressed while control `focusId` has the focus, through the
    // dialog manager as the modal loop hands it over.
    void PressKey(int focusId, UINT key);
    // Ended dialogs are hidden until their loop returns.
    bool IsOpen() const;

private:
    HWND dialog_;
};

class OptionsDialogDriver {
public:
    using Script = std::function<void(DialogControls&)>;

    // Sends the host's configuration request; `script` runs once the dialog
    // shows.  A script that leaves the dialog open fails and the dialog is
    // ended for it, so no test hangs.  False when no dialog opened.  A script
    // may run another driver, for a dialog opened while its own is up.
    bool Run(PluginLoader& loader, Script script);

    HWND Dialog() const { return dialog_; }
    HWND Owner() const { return owner_; }

private:
    HWND dialog_ = nullptr;
    HWND owner_ = nullptr;
};
