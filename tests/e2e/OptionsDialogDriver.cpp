// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/OptionsDialogDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "res/OptionsDialogRes.h"

namespace {

constexpr UINT_PTR ScriptTimer = 0x5157;

// Lives on the stack of Run, so it is valid only while that call is blocked in its request.
struct Session {
    OptionsDialogDriver::Script script;
    HWND dialog = nullptr;
    HWND owner = nullptr;
};

// The hook and timer callbacks get no context argument, so they find the current run here. Null
// means no run is active.
Session* session = nullptr;

bool IsDialogWindow(HWND window) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    // The class name Windows gives its standard dialogs. A longer name is cut to fit the buffer
    // and still does not match.
    return strcmp(name, "#32770") == 0;
}

void CALLBACK RunScript(HWND dialog, UINT, UINT_PTR timer, DWORD) {
    // Timers repeat. Left alive, this one would start the script again as soon as a click inside
    // it runs a nested message loop.
    KillTimer(dialog, timer);
    DialogControls controls(dialog);
    session->script(controls);
    if (controls.IsOpen()) {
        ADD_FAILURE() << "the script left the options dialog open";
        // Lets the modal loop return, so that Run comes back although the test has already failed.
        EndDialog(dialog, 0);
    }
}

// Any further dialog would wait for a person: it fails the test and is closed.
void RefuseDialog(HWND dialog) {
    ADD_FAILURE() << "an unexpected dialog opened inside the options dialog";
    // Posted, not sent: the new dialog is still handling WM_INITDIALOG, and the message waits
    // until its loop runs.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

LRESULT CALLBACK WatchForDialog(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    // This kind of hook is called after the window procedure has returned, so the dialog has
    // finished its own setup when it is recorded.
    if (code == HC_ACTION && session && message->message == WM_INITDIALOG && IsDialogWindow(message->hwnd)) {
        if (session->dialog) {
            RefuseDialog(message->hwnd);
        } else {
            session->dialog = message->hwnd;
            session->owner = GetWindow(message->hwnd, GW_OWNER);
            // The timer fires only when messages are dispatched, so the script starts inside the
            // dialog's modal loop and not during its creation.
            SetTimer(message->hwnd, ScriptTimer, USER_TIMER_MINIMUM, RunScript);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

std::string DialogControls::Title() const {
    char text[1024] = "";
    GetWindowTextA(dialog_, text, sizeof text);
    return text;
}

std::string DialogControls::Text(int id) const {
    // The reported length can exceed the real one; the surplus stays zero and is dropped when the
    // text is returned as a C string.
    std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(Item(id))) + 1);
    GetDlgItemTextA(dialog_, id, text.data(), static_cast<int>(text.size()));
    return text.data();
}

void DialogControls::SetText(int id, const std::string& text) {
    SetDlgItemTextA(dialog_, id, text.c_str());
}

void DialogControls::LeaveEdit(int id) {
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Item(id)));
}

void DialogControls::Enter(int id, const std::string& text) {
    SetText(id, text);
    LeaveEdit(id);
}

void DialogControls::Click(int id) {
    // BM_CLICK reaches a disabled button too, which no user can click.
    if (!Enabled(id)) {
        ADD_FAILURE() << "control " << id << " is disabled and cannot be clicked";
        return;
    }
    // Returns only when the dialog has handled the click, including any modal dialog the click
    // opened.
    SendMessageA(Item(id), BM_CLICK, 0, 0);
}

namespace {

// The left button as the thread's input state reports it to GetKeyState.
void SetLeftButtonDown(bool down) {
    // The whole key table is read first, so that writing it back changes the left button alone.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_LBUTTON] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

void DialogControls::ClickWithMouse(int id, bool releaseReachesControl) {
    // The state changes before each message, because code that handles the focus change may ask
    // whether the button is down.
    SetLeftButtonDown(true);
    SendMessageA(Item(id), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    SetLeftButtonDown(false);
    // Without the release the button would keep the mouse capture it took on the press.
    if (releaseReachesControl)
        SendMessageA(Item(id), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    else
        ReleaseCapture();
}

void DialogControls::FocusOn(int id) {
    SetFocus(Item(id));
}

void DialogControls::SelectRow(int row) {
    HWND list = Item(IDC_DESTINATION_LIST);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // LB_SETCURSEL does not notify the parent, so the message a real click causes is sent by hand.
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_DESTINATION_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::vector<std::string> DialogControls::Rows() const {
    HWND list = Item(IDC_DESTINATION_LIST);
    std::vector<std::string> rows;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::vector<char> text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, row, 0)) + 1);
        SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
        rows.emplace_back(text.data());
    }
    return rows;
}

int DialogControls::SelectedRow() const {
    // LB_ERR, which is -1, when no row is selected.
    return static_cast<int>(SendMessageA(Item(IDC_DESTINATION_LIST), LB_GETCURSEL, 0, 0));
}

bool DialogControls::Enabled(int id) const {
    return IsWindowEnabled(Item(id)) != FALSE;
}

bool DialogControls::Checked(int id) const {
    return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

void DialogControls::PressKey(int focusId, UINT key) {
    FocusOn(focusId);
    MSG message{};
    message.hwnd = Item(focusId);
    message.message = WM_KEYDOWN;
    message.wParam = key;
    message.lParam = 1;
    IsDialogMessageA(dialog_, &message);
}

bool DialogControls::IsOpen() const {
    return IsWindow(dialog_) && IsWindowVisible(dialog_);
}

bool OptionsDialogDriver::Run(PluginLoader& loader, Script script) {
    Session current{std::move(script)};
    // A run from inside another's script drives the inner dialog through the
    // hook already in place, and hands the outer one back as it ends.
    Session* outer = session;
    session = &current;
    // An inner run installs no hook of its own: two would both see the same WM_INITDIALOG, and the
    // second would refuse the dialog the first had just recorded.
    HHOOK hook = outer ? nullptr : SetWindowsHookExA(WH_CALLWNDPROCRET, WatchForDialog, nullptr, GetCurrentThreadId());
    loader.Send(2);
    if (hook) UnhookWindowsHookEx(hook);
    session = outer;
    // By now the handles serve only for comparison, since the dialog has closed.
    dialog_ = current.dialog;
    owner_ = current.owner;
    return dialog_ != nullptr;
}
