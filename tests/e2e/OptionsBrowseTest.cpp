// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/OptionsDialogFixture.h"

using OptionsBrowseTest = OptionsDialogTest;

namespace {

// Set as the host's executable where the host folder matters: paths below it can be offered as
// %KEEPASSDIR%, and relative paths are resolved against it.
const char KeePassExe[] = "C:\\Program Files\\KeePass\\KeePass.exe";

}  // namespace

TEST_F(OptionsBrowseTest, TheFolderBrowserIsOwnedByTheDialogTitledFromTheTextTableAndUnrestricted) {
    StartPlugin();
    Browse().ChooseFolder("E:\\Backups");
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        // Kept for the owner check further down, which runs when the dialog is already gone.
        dialogSeen = dialog.Handle();
        dialog.Click(IDC_DESTINATION_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "E:\\Backups");
        // Browsing only fills the edit; the folder does not become a row of the destination list.
        EXPECT_TRUE(dialog.Rows().empty());
        dialog.Click(IDC_CANCEL);
    }));
    ASSERT_EQ(Browse().FolderRequests().size(), 1u);
    const FolderRequest& request = Browse().FolderRequests()[0];
    EXPECT_EQ(request.owner, dialogSeen);
    EXPECT_FALSE(request.hasRoot);
    EXPECT_EQ(request.title, "Select Backup Folder");
    EXPECT_EQ(request.flags, 0u);
    EXPECT_FALSE(request.hasCallback);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(OptionsBrowseTest, AChosenFolderBelowTheHostDirectoryIsOfferedInItsRelativeForm) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
    Browse().ChooseFolder("C:\\Program Files\\KeePass\\Backups");
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_DESTINATION_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "%KEEPASSDIR%\\Backups");
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), 1u);
}

TEST_F(OptionsBrowseTest, CancellingTheFolderBrowserChangesNothing) {
    StartPlugin();
    Browse().CancelFolder();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SetText(IDC_DESTINATION_EDIT, "kept");
        dialog.Click(IDC_DESTINATION_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "kept");
        dialog.Click(IDC_CANCEL);
    }));
    // Proves that the browser really was asked. Without this, an unchanged edit would also pass if
    // the button did nothing.
    EXPECT_EQ(Browse().FolderRequests().size(), 1u);
}

TEST_F(OptionsBrowseTest, AnItemWithoutAFileSystemPathLeavesTheDestinationEditAsItIs) {
    StartPlugin();
    // Unlike a cancelled browser, this one returns an item, but one that no path can be read from,
    // as with a virtual shell folder.
    Browse().ChooseItemWithoutPath();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SetText(IDC_DESTINATION_EDIT, "kept");
        dialog.Click(IDC_DESTINATION_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "kept");
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(Browse().FolderRequests().size(), 1u);
}

TEST_F(OptionsBrowseTest, TheFileDialogGetsExactlyTheOldLayoutFieldsAndTheExpandedEditText) {
    SetEnvironmentVariableA("QV_TOOLS", "C:\\Tools");
    // The tests that click the program's browse button all store this switch first. Click fails a
    // test when the control is disabled.
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "%QV_TOOLS%\\tool.exe");
    StartPlugin();
    Browse().ChooseFile("E:\\Apps\\run.exe");
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        dialog.Click(IDC_PROGRAM_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "E:\\Apps\\run.exe");
        dialog.Click(IDC_CANCEL);
    }));
    // Removed before the first ASSERT, which would leave the function early and hand the variable
    // on to later tests.
    SetEnvironmentVariableA("QV_TOOLS", nullptr);
    ASSERT_EQ(Browse().FileRequests().size(), 1u);
    const FileRequest& request = Browse().FileRequests()[0];
    // The size of the 32-bit OPENFILENAMEA without its last three members; with them it would be
    // 88.
    EXPECT_EQ(request.structSize, 76u);
    EXPECT_EQ(request.owner, dialogSeen);
    // The explicit length is needed because the text contains zeros: 14 characters, a zero, "*.*"
    // and two zeros make 20. Without it the string would end after "All Files(*.*)".
    EXPECT_EQ(request.filter, std::string("All Files(*.*)\0*.*\0\0", 20));
    EXPECT_FALSE(request.hasCustomFilter);
    EXPECT_EQ(request.filterIndex, 0u);
    EXPECT_EQ(request.initialFile, "C:\\Tools\\tool.exe");
    // Room for 259 characters and the closing zero, which is where the cut in the next test comes
    // from.
    EXPECT_EQ(request.fileBufferSize, 260u);
    EXPECT_FALSE(request.hasFileTitle);
    EXPECT_FALSE(request.hasInitialDir);
    EXPECT_FALSE(request.hasTitle);
    // OFN_FILEMUSTEXIST (0x1000) together with OFN_HIDEREADONLY (0x4).
    EXPECT_EQ(request.flags, 0x1004u);
    EXPECT_FALSE(request.hasDefaultExtension);
    EXPECT_FALSE(request.hasHook);
    EXPECT_FALSE(request.hasTemplate);
}

TEST_F(OptionsBrowseTest, AnExpandedProgramPathLongerThan259CharactersIsCutForTheFileDialog) {
    // 3 + 400 = 403 characters, and 412 with "\tool.exe". The cut at 259 therefore falls inside
    // the folder name, and nothing of the file name is left.
    const std::string longFolder = "C:\\" + std::string(400, 'x');
    SetEnvironmentVariableA("QV_LONG", longFolder.c_str());
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "%QV_LONG%\\tool.exe");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_PROGRAM_BROWSE);
        // Only the text handed to the file dialog is expanded and cut; the edit keeps what was
        // stored.
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "%QV_LONG%\\tool.exe");
        dialog.Click(IDC_CANCEL);
    }));
    SetEnvironmentVariableA("QV_LONG", nullptr);
    ASSERT_EQ(Browse().FileRequests().size(), 1u);
    EXPECT_EQ(Browse().FileRequests()[0].initialFile, longFolder.substr(0, 259));
}

TEST_F(OptionsBrowseTest, AChosenProgramBelowTheHostDirectoryIsOfferedInItsRelativeForm) {
    host.SetExecutablePath(KeePassExe);
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    StartPlugin();
    Browse().ChooseFile("C:\\Program Files\\KeePass\\Tools\\run.exe");
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_PROGRAM_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "%KEEPASSDIR%\\Tools\\run.exe");
        // The chosen program must not end up in the edit of the other browse button.
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "");
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), 1u);
}

TEST_F(OptionsBrowseTest, CancellingTheFileDialogChangesNothing) {
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\tool.exe");
    StartPlugin();
    Browse().CancelFile();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_PROGRAM_BROWSE);
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "C:\\tool.exe");
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(Browse().FileRequests().size(), 1u);
}

TEST_F(OptionsBrowseTest, ARelativeStoredProgramOpensTheFileDialogInTheHostFolder) {
    host.SetExecutablePath(KeePassExe);
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "Tools\\run.exe");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_PROGRAM_BROWSE);
        // The full path is made for the file dialog only, and the edit keeps the relative form.
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "Tools\\run.exe");
        dialog.Click(IDC_CANCEL);
    }));
    ASSERT_EQ(Browse().FileRequests().size(), 1u);
    EXPECT_EQ(Browse().FileRequests()[0].initialFile, "C:\\Program Files\\KeePass\\Tools\\run.exe");
}

// Run under code page 932 only, with the other double-byte cases.
TEST_F(OptionsBrowseTest, AProgramPathCutInsideADoubleByteCharacterEndsAtTheLastWholeOne) {
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    // Katakana FU and TO; the first lead byte is byte 258, the last the field keeps.
    const std::string wholePart = "C:\\" + std::string(255, 'x');
    std::string program = wholePart;
    // Adds 40 bytes to the 258 of the whole part, so the cut is sure to fall within the
    // double-byte text. Keeping 259 bytes would end in a lone lead byte, so 258 are expected.
    for (int n = 0; n < 10; ++n) program += "\x83\x74\x83\x67";
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", program + "\\tool.exe");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_PROGRAM_BROWSE);
        dialog.Click(IDC_CANCEL);
    }));
    ASSERT_EQ(Browse().FileRequests().size(), 1u);
    EXPECT_EQ(Browse().FileRequests()[0].initialFile, wholePart);
}

// The host's idle lock waits while either browser is up, on top of the dialog.
TEST_F(OptionsBrowseTest, BothBrowseDialogsAreAnnouncedToTheHostOnTopOfTheOptionsDialog) {
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    StartPlugin();
    std::vector<int> shownAtRequest;
    // Reads the host's count at the moment a browser opens; after the click it would already have
    // dropped again.
    Browse().onRequest = [&] { shownAtRequest.push_back(host.DisplayedDialogs()); };
    int shownWithTheDialog = 0;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        shownWithTheDialog = host.DisplayedDialogs();
        dialog.Click(IDC_DESTINATION_BROWSE);
        dialog.Click(IDC_PROGRAM_BROWSE);
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(shownWithTheDialog, 1);
    // One for the options dialog and one for the browser. The second entry is 2 and not 3 because
    // the folder browser was signed off before the file dialog opened.
    EXPECT_EQ(shownAtRequest, (std::vector<int>{2, 2}));
    EXPECT_EQ(host.DisplayedDialogs(), 0);
    // Counts announcements and does not fall when a dialog closes: options, folder browser and
    // file dialog.
    EXPECT_EQ(host.DialogsAnnounced(), 3);
}
