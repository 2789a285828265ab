// The test host's answer to modal dialogs, on a dialog of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "testhost/DialogAnswerer.h"

namespace {

// An in-memory template: a captioned popup without controls.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog->cx = 120;
    dialog->cy = 60;
    words.push_back(0);  // no menu
    words.push_back(0);  // standard dialog class
    for (const char* p = "Template title"; *p; ++p) words.push_back(static_cast<WORD>(*p));
    words.push_back(0);
    return words;
}

INT_PTR CALLBACK ProbeDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowTextA(dialog, "Title set by the dialog");
            return TRUE;
        case WM_COMMAND:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

class DialogAnswers : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(DialogAnswers, ModalDialogEndsWithTheAnswerAndItsTitleIsRecorded) {
    DialogAnswerer answerer(GetParam());
    ASSERT_TRUE(answerer.Installed());
    std::vector<WORD> dialogTemplate = DialogTemplate();
    INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<DLGTEMPLATE*>(dialogTemplate.data()), nullptr,
                                             ProbeDialog, 0);
    EXPECT_EQ(result, GetParam());
    EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Title set by the dialog"});
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, DialogAnswers, ::testing::Values(IDOK, IDCANCEL));
