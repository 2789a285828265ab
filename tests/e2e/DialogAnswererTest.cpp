// SPDX-License-Identifier: GPL-2.0-or-later
// The test host's answer to modal dialogs, on a dialog of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"

namespace {

// The three values differ from each other and from the standard IDOK and IDCANCEL, so the dialog's
// result tells which way it was ended.
constexpr int DefaultButtonId = 1007;
constexpr int OtherButtonId = 1008;
constexpr INT_PTR ClosedResult = 77;

// Widens each character to 16 bits, which suits the plain ASCII texts used here, and adds the
// closing zero.
void Append(std::vector<WORD>& words, const char* text) {
    for (const char* p = text; *p; ++p) words.push_back(static_cast<WORD>(*p));
    words.push_back(0);
}

// Appends a zeroed record and returns a pointer into the vector. The next append may move the
// storage, so the fields must be filled in before anything else is added.
template <class T>
T* AppendRecord(std::vector<WORD>& words) {
    // The first button ends at 41 words, for example, so one zero word is added and the second
    // starts at word 42.
    if (words.size() % 2) words.push_back(0);  // records start on a 32-bit boundary
    size_t at = words.size();
    words.resize(at + sizeof(T) / sizeof(WORD), 0);
    return reinterpret_cast<T*>(&words[at]);
}

void AppendButton(std::vector<WORD>& words, int id, DWORD kind, short x, const char* text) {
    auto* item = AppendRecord<DLGITEMTEMPLATE>(words);
    item->style = WS_CHILD | WS_VISIBLE | kind;
    item->x = x;
    item->y = 30;
    item->cx = 40;
    item->cy = 14;
    item->id = static_cast<WORD>(id);
    // 0xFFFF announces a predefined window class by number instead of a class name. Class, text
    // and creation data must follow the record in this order.
    words.push_back(0xFFFF);
    words.push_back(0x0080);  // the button class
    Append(words, text);
    words.push_back(0);  // no creation data
}

// An in-memory template: a captioned popup with a default and another push button.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> words;
    auto* dialog = AppendRecord<DLGTEMPLATE>(words);
    dialog->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // Must equal the number of buttons appended below, since the dialog manager reads that many
    // item records.
    dialog->cdit = 2;
    dialog->cx = 120;
    dialog->cy = 60;
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    Append(words, "Template title");
    AppendButton(words, DefaultButtonId, BS_DEFPUSHBUTTON, 10, "OK");
    AppendButton(words, OtherButtonId, BS_PUSHBUTTON, 60, "Other");
    return words;
}

INT_PTR CALLBACK ProbeDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // Differs from the title in the template, so a recorded title shows that the answerer
            // looked after the dialog had set itself up.
            SetWindowTextA(dialog, "Title set by the dialog");
            return TRUE;
        case WM_COMMAND:
            // The low word is the control's id, which thus becomes the result of the modal call.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, ClosedResult);
            return TRUE;
        default:
            // Leaves all other messages to the dialog manager's default handling.
            return FALSE;
    }
}

INT_PTR RunProbeDialog() {
    // The template stays alive throughout, because the modal call returns only once the dialog has
    // ended.
    std::vector<WORD> dialogTemplate = DialogTemplate();
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<DLGTEMPLATE*>(dialogTemplate.data()),
                                   nullptr, ProbeDialog, 0);
}

}  // namespace

TEST(DialogAnswerer, PressingTheDefaultButtonEndsTheDialogWithItsId) {
    // Must exist before the dialog opens: the modal call blocks this thread, so the test itself
    // could not answer it.
    DialogAnswerer answerer(DialogAnswer::PressDefaultButton);
    ASSERT_TRUE(answerer.Installed());
    EXPECT_EQ(RunProbeDialog(), DefaultButtonId);
    EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Title set by the dialog"});
}

TEST(DialogAnswerer, ClosingSendsCloseToTheDialog) {
    DialogAnswerer answerer(DialogAnswer::Close);
    EXPECT_EQ(RunProbeDialog(), ClosedResult);
    EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Title set by the dialog"});
}

TEST(DialogAnswerer, ClickingAControlByItsIdEndsTheDialogWithThatId) {
    // The other button is not the default one, so pressing the default button could not give this
    // result.
    DialogAnswerer answerer(OtherButtonId);
    EXPECT_EQ(RunProbeDialog(), OtherButtonId);
}

TEST(DialogAnswerer, EachDialogOfTheSameAnswererIsAnsweredAndRecorded) {
    DialogAnswerer answerer(DialogAnswer::Close);
    EXPECT_EQ(RunProbeDialog(), ClosedResult);
    EXPECT_EQ(RunProbeDialog(), ClosedResult);
    EXPECT_EQ(answerer.Titles().size(), 2u);
}
