// SPDX-License-Identifier: GPL-2.0-or-later
// OptionsScreenshot.exe SETTINGS-FILE [-quillvane.NAME:VALUE ...]
//
// Opens the options dialog in the test host and holds it on the screen for
// scripts/screenshots.sh: once the dialog is up it prints the dialog's screen
// rectangle ("x y width height .") and waits for one line on its input before
// it closes the dialog.  Message boxes are answered at once.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"

namespace {

constexpr UINT_PTR HoldTimer = 1;
HWND dialog = nullptr;

void CALLBACK HoldForPicture(HWND window, UINT, UINT_PTR timer, DWORD) {
    KillTimer(window, timer);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    GdiFlush();
    RECT rect;
    GetWindowRect(window, &rect);
    printf("%ld %ld %ld %ld .\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    fflush(stdout);
    char line[16];
    if (!fgets(line, sizeof line, stdin)) fputs("OptionsScreenshot: no answer on the input\n", stderr);
    SendMessageA(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK WatchForDialog(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && !dialog && message->message == WM_INITDIALOG) {
        dialog = message->hwnd;
        // The timer comes after the dialog's first painting.
        SetTimer(dialog, HoldTimer, USER_TIMER_MINIMUM, HoldForPicture);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Creates the plug-in and opens its dialog; the recorder goes before the
// DLL does, as it patches the DLL's import table.
bool ShowOptions(PluginLoader& loader, TestHost& host) {
    MessageBoxRecorder boxes(loader.Module());
    if (loader.Create(&host) != S_OK) {
        fputs("OptionsScreenshot: the plug-in could not be created\n", stderr);
        return false;
    }
    loader.Initialise();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchForDialog, nullptr, GetCurrentThreadId());
    loader.Send(MsgShowConfiguration);
    UnhookWindowsHookEx(hook);
    if (!dialog) fputs("OptionsScreenshot: the options dialog did not open\n", stderr);
    return dialog != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: OptionsScreenshot.exe SETTINGS-FILE [-quillvane.NAME:VALUE ...]\n", stderr);
        return 2;
    }
    TestHost host(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    PluginLoader loader;
    if (!loader.Load(PluginBesideExecutable())) {
        fputs("OptionsScreenshot: Quillvane.dll could not be loaded\n", stderr);
        return 1;
    }
    bool shown = ShowOptions(loader, host);
    loader.Shutdown();
    return shown ? 0 : 1;
}
