// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/OptionsDialogFixture.h"

namespace {

const char KeePassExe[] = "C:\\Program Files\\KeePass\\KeePass.exe";
const char Database[] = "D:\\Data\\pw.kdb";
// Must stay above offerCases, whose last row copies it: objects in one source file are initialised
// in the order they are written.
const std::string LongRest(300, 'r');

// One text typed into the destination edit, with the host and database paths it is compared
// against. An empty database path stands for no open database.
struct OfferCase {
    const char* name;
    const char* executable;
    const char* database;
    std::string typed;
    // Queued in this order, one for each question the case expects.
    std::vector<int> answers;
    // What the edit holds after the focus loss: the relative form after yes, the typed text after
    // no or without a question.
    std::string shown;
    size_t questions;
};

// The prefix must match in letter case and end at a folder boundary, so KeePass2 is not below
// KeePass. Where the database folder lies below the host's, only the host form is offered, and a
// no does not lead to a second question. In the last row the relative form has 13 + 300 = 313
// characters and is cut to 259, which leaves 246 of the r's.
const OfferCase offerCases[] = {
    {"EmptyTextEmptiesTheEdit", KeePassExe, Database, "", {}, "", 0},
    {"ElsewhereStaysUnasked", KeePassExe, Database, "E:\\Backups", {}, "E:\\Backups", 0},
    {"HostDirectoryItself", KeePassExe, Database, "C:\\Program Files\\KeePass", {IDYES}, "%KEEPASSDIR%", 1},
    {"BelowHostDirectory", KeePassExe, Database, "C:\\Program Files\\KeePass\\Backups", {IDYES},
     "%KEEPASSDIR%\\Backups", 1},
    {"BelowHostDirectoryDeclinedAsksNothingMore", KeePassExe, Database, "C:\\Program Files\\KeePass\\Backups",
     {IDNO}, "C:\\Program Files\\KeePass\\Backups", 1},
    {"HostDirectoryWithOneBackslash", KeePassExe, Database, "C:\\Program Files\\KeePass\\", {IDYES},
     "%KEEPASSDIR%\\", 1},
    {"SimilarNameIsNotTheHostDirectory", KeePassExe, Database, "C:\\Program Files\\KeePass2\\Backups", {},
     "C:\\Program Files\\KeePass2\\Backups", 0},
    {"LetterCaseCounts", KeePassExe, Database, "c:\\program files\\keepass\\Backups", {},
     "c:\\program files\\keepass\\Backups", 0},
    {"BelowDatabaseDirectory", KeePassExe, Database, "D:\\Data\\Copies", {IDYES}, "%DBDIR%\\Copies", 1},
    {"DatabaseDirectoryItself", KeePassExe, Database, "D:\\Data", {IDYES}, "%DBDIR%", 1},
    {"BelowDatabaseDirectoryDeclined", KeePassExe, Database, "D:\\Data\\Copies", {IDNO}, "D:\\Data\\Copies", 1},
    {"NoDatabaseOpen", KeePassExe, "", "D:\\Data\\Copies", {}, "D:\\Data\\Copies", 0},
    {"RelativeFormStaysUnasked", KeePassExe, Database, "%DBDIR%\\Copies", {}, "%DBDIR%\\Copies", 0},
    {"NetworkPathStaysUnasked", KeePassExe, Database, "\\\\server\\share\\Backups", {},
     "\\\\server\\share\\Backups", 0},
    {"HostInADriveRoot", "C:\\KeePass.exe", Database, "C:\\Backups", {IDYES}, "%KEEPASSDIR%\\Backups", 1},
    {"DatabaseBelowTheHostIsOfferedOnlyAsHostForm", KeePassExe, "C:\\Program Files\\KeePass\\db\\pw.kdb",
     "C:\\Program Files\\KeePass\\db\\Copies", {IDYES}, "%KEEPASSDIR%\\db\\Copies", 1},
    {"DatabaseBelowTheHostDeclinedStaysUnchanged", KeePassExe, "C:\\Program Files\\KeePass\\db\\pw.kdb",
     "C:\\Program Files\\KeePass\\db\\Copies", {IDNO}, "C:\\Program Files\\KeePass\\db\\Copies", 1},
    {"LongRelativeFormIsCutAfter259Characters", KeePassExe, Database, "C:\\Program Files\\KeePass\\" + LongRest,
     {IDYES}, ("%KEEPASSDIR%\\" + LongRest).substr(0, 259), 1},
};

// Only the focus losses a test sends then reach the dialog: the edit that has
// the focus at opening would otherwise report its own when a button is clicked.
void KeepFocusOffTheEdits(DialogControls& dialog) {
    // The list box is not one of the edits under test, so parking the focus there triggers no
    // offer.
    dialog.FocusOn(IDC_DESTINATION_LIST);
}

class RelativePathTest : public OptionsDialogTest, public ::testing::WithParamInterface<OfferCase> {};

}  // namespace

TEST_P(RelativePathTest, LeavingTheDestinationEditShowsTheOfferedForm) {
    const OfferCase& offer = GetParam();
    // Each case replaces the paths the fixture set up, and does so before the plug-in starts.
    host.SetExecutablePath(offer.executable);
    host.SetDatabasePath(offer.database);
    StartPlugin();
    // Only possible after StartPlugin, which creates the recorder that boxes points to.
    for (int answer : offer.answers) boxes->QueueAnswer(answer);
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        KeepFocusOffTheEdits(dialog);
        // Gives the edit something to lose; otherwise the empty case would pass even if the typed
        // text never arrived.
        dialog.SetText(IDC_DESTINATION_EDIT, "earlier text");
        dialog.Enter(IDC_DESTINATION_EDIT, offer.typed);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), offer.shown);
        dialog.Click(IDC_CANCEL);
    }));
    // The first count checks the questions, the second that no other box came up beside them.
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), offer.questions);
    EXPECT_EQ(Boxes().size(), offer.questions);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Examples, RelativePathTest, ::testing::ValuesIn(offerCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

using RelativePathOffer = OptionsDialogTest;

TEST_F(RelativePathOffer, TheQuestionIsAYesNoBoxOwnedByTheDialog) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
    // Noted while the dialog is open, because the box's owner is compared after it has closed.
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        KeepFocusOffTheEdits(dialog);
        dialog.Enter(IDC_DESTINATION_EDIT, "C:\\Program Files\\KeePass\\Backups");
        dialog.Click(IDC_CANCEL);
    }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, RelativePathQuestion);
    EXPECT_EQ(Boxes()[0].caption, PluginCaption);
    EXPECT_EQ(Boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Boxes()[0].owner, dialogSeen);
}

TEST_F(RelativePathOffer, LeavingTheProgramEditConvertsThatEditOnly) {
    host.SetExecutablePath(KeePassExe);
    // Stored before the start, so that the dialog opens with the external program switched on.
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        // This text lies below neither folder, so it would stay as it is even if offered; what the
        // test rules out is that the program edit's conversion lands in this edit.
        dialog.SetText(IDC_DESTINATION_EDIT, "untouched");
        dialog.Enter(IDC_PROGRAM_EDIT, "C:\\Program Files\\KeePass\\tool.exe");
        // No answer is queued, yet the converted form is expected, so the test counts on the
        // recorder answering yes by itself.
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "%KEEPASSDIR%\\tool.exe");
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "untouched");
        dialog.Click(IDC_CANCEL);
    }));
}

TEST_F(RelativePathOffer, ADeclinedOfferComesAgainAtTheNextFocusLoss) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
    // One refusal for each focus loss: Enter uses up the first, LeaveEdit the second. The text is
    // the same both times, so a plug-in that remembered the refusal would show one box instead of
    // two.
    boxes->QueueAnswer(IDNO);
    boxes->QueueAnswer(IDNO);
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        KeepFocusOffTheEdits(dialog);
        dialog.Enter(IDC_DESTINATION_EDIT, "C:\\Program Files\\KeePass\\Backups");
        dialog.LeaveEdit(IDC_DESTINATION_EDIT);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "C:\\Program Files\\KeePass\\Backups");
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), 2u);
}

TEST_F(RelativePathOffer, AConvertedDestinationIsAddedAndStoredInItsRelativeForm) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Enter(IDC_DESTINATION_EDIT, "C:\\Program Files\\KeePass\\Backups");
        // The offer is accepted on leaving the edit, before Add takes the text, so the row and
        // later the stored setting hold the relative form.
        dialog.Click(IDC_ADD);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "%KEEPASSDIR%\\Backups");
}

namespace {

// How the focus reaches the button: a press of the mouse on it, or the Tab key.
enum class FocusTo { MousePress, Tab };

// One way of reaching the Add button straight from the destination edit, with the list rows it
// should leave. The list starts empty, so rows names everything that was added.
struct AddCase {
    const char* name;
    std::string typed;
    std::vector<int> answers;
    FocusTo focus;
    std::vector<std::string> rows;
};

// A question box comes up in the middle of the mouse press, yet the press must still add one row,
// neither none nor two. Reaching the button with Tab asks the same question but must add nothing,
// since nobody pressed it.
const AddCase addCases[] = {
    {"PressOnAddAnsweredYesAddsTheHostForm", "C:\\Program Files\\KeePass\\Backups", {IDYES},
     FocusTo::MousePress, {"%KEEPASSDIR%\\Backups"}},
    {"PressOnAddAnsweredNoAddsTheTextAsTyped", "C:\\Program Files\\KeePass\\Backups", {IDNO},
     FocusTo::MousePress, {"C:\\Program Files\\KeePass\\Backups"}},
    {"PressOnAddAnsweredYesAddsTheDatabaseForm", "D:\\Data\\Copies", {IDYES}, FocusTo::MousePress,
     {"%DBDIR%\\Copies"}},
    {"PressOnAddWithoutAQuestionAddsThroughTheClick", "E:\\Backups", {}, FocusTo::MousePress,
     {"E:\\Backups"}},
    {"TabbingOntoAddAfterTheQuestionAddsNothing", "C:\\Program Files\\KeePass\\Backups", {IDYES},
     FocusTo::Tab, {}},
};

class AddAfterQuestionTest : public OptionsDialogTest, public ::testing::WithParamInterface<AddCase> {};

}  // namespace

TEST_P(AddAfterQuestionTest, OneClickOnAddAddsOneRowInTheAnsweredForm) {
    const AddCase& add = GetParam();
    host.SetExecutablePath(KeePassExe);
    host.SetDatabasePath(Database);
    StartPlugin();
    for (int answer : add.answers) boxes->QueueAnswer(answer);
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        // The edit must own the focus from the start, or moving to the button would cause no focus
        // loss and no question. Unlike the first group, this one therefore leaves the focus where
        // the dialog puts it.
        ASSERT_EQ(GetFocus(), dialog.Item(IDC_DESTINATION_EDIT));
        dialog.SetText(IDC_DESTINATION_EDIT, add.typed);
        if (add.focus == FocusTo::MousePress)
            dialog.ClickWithMouse(IDC_ADD, add.answers.empty());
        else
            dialog.FocusOn(IDC_ADD);
        // The button must hold the focus even after a question box has come and gone.
        EXPECT_EQ(GetFocus(), dialog.Item(IDC_ADD));
        EXPECT_EQ(dialog.Rows(), add.rows);
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), add.answers.size());
}

INSTANTIATE_TEST_SUITE_P(Examples, AddAfterQuestionTest, ::testing::ValuesIn(addCases),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

namespace {

// Stored before the dialog opens. Finding it again afterwards shows that nothing was saved.
const char OldProgram[] = "E:\\Old\\tool.exe";
const char ProgramInHost[] = "C:\\Program Files\\KeePass\\tool.exe";
const char FolderInHost[] = "C:\\Program Files\\KeePass\\Backups";
const char ChosenFolder[] = "E:\\Chosen";

// What a press, or a Tab, onto a push button left behind.
struct PressOutcome {
    // Whether the dialog was still open right after the press, before the test cancels it.
    bool open;
    std::vector<std::string> rows;
    std::string destinationText;
    // Read from the configuration after the dialog has closed, so it shows what was saved rather
    // than what the edit held.
    std::string storedProgram;
    // Number of times the folder browser was opened.
    size_t folderBrowses;
    // The file each program browse started at, in order; empty when none was opened.
    std::vector<std::string> filesBrowsedAt;
};

// The edit named here has the focus and receives the typed text; the button is then pressed or
// tabbed onto. The answers serve the question that leaving the edit may raise.
struct PressCase {
    const char* name;
    int edit;
    std::string typed;
    std::vector<int> answers;
    int button;
    FocusTo focus;
    PressOutcome outcome;
};

// Two rows, so that removing one can be told from removing both. Must stay above pressCases, which
// copies it.
const std::vector<std::string> BothRows = {"E:\\A", "E:\\B"};

// The first row is selected beforehand, which puts E:\\A into the destination edit. That is why
// Add pressed from the program edit yields A, B, A: it adds the destination, and a duplicate is
// accepted. The program browse starts at the full path although the accepted answer turned the
// edit into %KEEPASSDIR%\\tool.exe, so the relative form is resolved first. In the Tab cases the
// text is still converted, but the dialog stays open, and the rows and stored program stay as they
// were.
const PressCase pressCases[] = {
    {"PressOnOkStoresTheAnsweredProgramAndCloses", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_OK,
     FocusTo::MousePress, {false, BothRows, "E:\\A", "%KEEPASSDIR%\\tool.exe", 0, {}}},
    {"PressOnOkAnsweredNoStoresTheProgramAsTyped", IDC_PROGRAM_EDIT, ProgramInHost, {IDNO}, IDC_OK,
     FocusTo::MousePress, {false, BothRows, "E:\\A", ProgramInHost, 0, {}}},
    {"PressOnOkWithoutAQuestionStoresThroughTheClick", IDC_PROGRAM_EDIT, "E:\\tool.exe", {}, IDC_OK,
     FocusTo::MousePress, {false, BothRows, "E:\\A", "E:\\tool.exe", 0, {}}},
    {"PressOnCancelClosesAndStoresNothing", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_CANCEL,
     FocusTo::MousePress, {false, BothRows, "E:\\A", OldProgram, 0, {}}},
    {"PressOnRemoveRemovesTheSelectedRow", IDC_DESTINATION_EDIT, FolderInHost, {IDYES}, IDC_REMOVE,
     FocusTo::MousePress, {true, {"E:\\B"}, "%KEEPASSDIR%\\Backups", OldProgram, 0, {}}},
    {"PressOnRemoveWithoutAQuestionRemovesThroughTheClick", IDC_DESTINATION_EDIT, "E:\\Elsewhere", {}, IDC_REMOVE,
     FocusTo::MousePress, {true, {"E:\\B"}, "E:\\Elsewhere", OldProgram, 0, {}}},
    {"PressOnAddFromTheProgramEditAddsTheDestination", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_ADD,
     FocusTo::MousePress, {true, {"E:\\A", "E:\\B", "E:\\A"}, "E:\\A", OldProgram, 0, {}}},
    {"PressOnTheFolderBrowseOpensTheBrowser", IDC_DESTINATION_EDIT, FolderInHost, {IDYES}, IDC_DESTINATION_BROWSE,
     FocusTo::MousePress, {true, BothRows, ChosenFolder, OldProgram, 1, {}}},
    {"PressOnTheProgramBrowseOpensAtTheAnsweredProgram", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES},
     IDC_PROGRAM_BROWSE, FocusTo::MousePress, {true, BothRows, "E:\\A", OldProgram, 0, {ProgramInHost}}},
    {"TabbingOntoOkStoresNothing", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_OK, FocusTo::Tab,
     {true, BothRows, "E:\\A", OldProgram, 0, {}}},
    {"TabbingOntoCancelLeavesTheDialogOpen", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_CANCEL,
     FocusTo::Tab, {true, BothRows, "E:\\A", OldProgram, 0, {}}},
    {"TabbingOntoRemoveRemovesNothing", IDC_DESTINATION_EDIT, FolderInHost, {IDYES}, IDC_REMOVE, FocusTo::Tab,
     {true, BothRows, "%KEEPASSDIR%\\Backups", OldProgram, 0, {}}},
    {"TabbingOntoTheFolderBrowseOpensNothing", IDC_DESTINATION_EDIT, FolderInHost, {IDYES}, IDC_DESTINATION_BROWSE,
     FocusTo::Tab, {true, BothRows, "%KEEPASSDIR%\\Backups", OldProgram, 0, {}}},
    {"TabbingOntoTheProgramBrowseOpensNothing", IDC_PROGRAM_EDIT, ProgramInHost, {IDYES}, IDC_PROGRAM_BROWSE,
     FocusTo::Tab, {true, BothRows, "E:\\A", OldProgram, 0, {}}},
};

class PressAfterQuestionTest : public OptionsDialogTest, public ::testing::WithParamInterface<PressCase> {};

}  // namespace

TEST_P(PressAfterQuestionTest, OnePressOnAPushButtonDoesItsWorkOnceOnTheAnsweredText) {
    const PressCase& press = GetParam();
    host.SetExecutablePath(KeePassExe);
    host.SetDatabasePath(Database);
    // Rows, switch and old program path are all stored before the plug-in starts and the dialog
    // opens.
    StoreDestinations(BothRows);
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", OldProgram);
    StartPlugin();
    // Prepares the folder the browser will return, for the case that opens it.
    Browse().ChooseFolder(ChosenFolder);
    for (int answer : press.answers) boxes->QueueAnswer(answer);
    PressOutcome seen{};
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialog.SelectRow(0);
        // Leaving the destination edit with a row's text asks nothing.
        if (press.edit != IDC_DESTINATION_EDIT) dialog.FocusOn(press.edit);
        // Guards the setup: with the focus elsewhere, pressing the button would not make this edit
        // lose it.
        ASSERT_EQ(GetFocus(), dialog.Item(press.edit));
        dialog.SetText(press.edit, press.typed);
        // The last argument tells the helper whether the press runs through without a question.
        // Tabbing only moves the focus and sends no click.
        if (press.focus == FocusTo::MousePress)
            dialog.ClickWithMouse(press.button, press.answers.empty());
        else
            dialog.FocusOn(press.button);
        // Taken before the dialog is cancelled, so the values show what the press alone did.
        seen.open = dialog.IsOpen();
        seen.rows = dialog.Rows();
        seen.destinationText = dialog.Text(IDC_DESTINATION_EDIT);
        // A press on OK or Cancel has already closed the dialog; otherwise it must be closed here.
        // Cancel is used because OK would save the program and hide whether the press had done so.
        if (seen.open) dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(seen.open, press.outcome.open);
    EXPECT_EQ(seen.rows, press.outcome.rows);
    EXPECT_EQ(seen.destinationText, press.outcome.destinationText);
    EXPECT_EQ(Stored("Quillvane.ExtPrgPath"), press.outcome.storedProgram);
    // Exactly one request in the folder browse case; two would mean that the press did its work
    // twice.
    EXPECT_EQ(Browse().FolderRequests().size(), press.outcome.folderBrowses);
    std::vector<std::string> filesBrowsedAt;
    for (const FileRequest& request : Browse().FileRequests()) filesBrowsedAt.push_back(request.initialFile);
    EXPECT_EQ(filesBrowsedAt, press.outcome.filesBrowsedAt);
    // Only the questions: a second Remove, for one, would have said no row is selected.
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), press.answers.size());
    // The total equals the number of questions, so no error or notice box appeared either.
    EXPECT_EQ(Boxes().size(), press.answers.size());
}

INSTANTIATE_TEST_SUITE_P(Examples, PressAfterQuestionTest, ::testing::ValuesIn(pressCases),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });
