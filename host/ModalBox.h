// SPDX-License-Identifier: GPL-2.0-or-later
// Everything modal the plug-in shows is announced to the host, so that its
// idle lock waits while the plug-in asks the user something, as it waits for
// its own dialogs: the lock would close the database and free its strings
// from inside the box's message loop.
#pragma once

#include <windows.h>

struct IKpHostApi;

// Counts one modal dialog as shown by the host for as long as it lives; the
// host hears TRUE and FALSE in pairs on every path, an exception's included.
class DisplayedDialog {
public:
    DisplayedDialog();
    ~DisplayedDialog();
    DisplayedDialog(const DisplayedDialog&) = delete;
    DisplayedDialog& operator=(const DisplayedDialog&) = delete;

private:
    IKpHostApi* host_;
};

// A message box with the plug-in's caption, announced to the host.
int ShowBox(HWND owner, const char* text, UINT type);
// The box for a setting the host's store did not keep: text 40026 and the key.
void ShowStoreFailure(HWND owner, const char* key);
