// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/ModalBox.h"

#include "text/FormatText.h"
#include "host/HostInterfaces.h"
#include "host/LocalisedText.h"
#include "host/HostContext.h"

namespace {

constexpr size_t StoreFailureTextSize = 250;

}  // namespace

DisplayedDialog::DisplayedDialog() : host_(GetHostContext().hostApi) {
    if (host_) host_->SetDisplayDialog(TRUE);
}

DisplayedDialog::~DisplayedDialog() {
    if (host_) host_->SetDisplayDialog(FALSE);
}

int ShowBox(HWND owner, const char* text, UINT type) {
    // Must outlive MessageBoxA, so the count drops only once the box has closed.
    DisplayedDialog shown;
    return MessageBoxA(owner, text, GetHostContext().caption, type);
}

void ShowStoreFailure(HWND owner, const char* key) {
    char text[StoreFailureTextSize];
    FormatText(text, "%s%s", LoadText(40026, "SM_SETERR"), key);
    ShowBox(owner, text, MB_OK | MB_ICONERROR);
}
