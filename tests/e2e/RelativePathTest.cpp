#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/OptionsDialogFixture.h"

namespace {

const char KeePassExe[] = "C:\\Program Files\\KeePass\\KeePass.exe";
const char Database[] = "D:\\Data\\pw.kdb";
const std::string LongRest(300, 'r');

struct OfferCase {
    const char* name;
    const char* executable;
    const char* database;
    std::string typed;
    std::vector<int> answers;
    std::string shown;
    size_t questions;
};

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
    dialog.FocusOn(IDC_DESTINATION_LIST);
}

class RelativePathTest : public OptionsDialogTest, public ::testing::WithParamInterface<OfferCase> {};

}  // namespace

TEST_P(RelativePathTest, LeavingTheDestinationEditShowsTheOfferedForm) {
    const OfferCase& offer = GetParam();
    host.SetExecutablePath(offer.executable);
    host.SetDatabasePath(offer.database);
    StartPlugin();
    for (int answer : offer.answers) boxes->QueueAnswer(answer);
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        KeepFocusOffTheEdits(dialog);
        dialog.SetText(IDC_DESTINATION_EDIT, "earlier text");
        dialog.Enter(IDC_DESTINATION_EDIT, offer.typed);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), offer.shown);
        dialog.Click(IDC_CANCEL);
    }));
    EXPECT_EQ(BoxesWithText(RelativePathQuestion).size(), offer.questions);
    EXPECT_EQ(Boxes().size(), offer.questions);
}

INSTANTIATE_TEST_SUITE_P(Examples, RelativePathTest, ::testing::ValuesIn(offerCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

using RelativePathOffer = OptionsDialogTest;

TEST_F(RelativePathOffer, TheQuestionIsAYesNoBoxOwnedByTheDialog) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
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
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SetText(IDC_DESTINATION_EDIT, "untouched");
        dialog.Enter(IDC_PROGRAM_EDIT, "C:\\Program Files\\KeePass\\tool.exe");
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "%KEEPASSDIR%\\tool.exe");
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "untouched");
        dialog.Click(IDC_CANCEL);
    }));
}

TEST_F(RelativePathOffer, ADeclinedOfferComesAgainAtTheNextFocusLoss) {
    host.SetExecutablePath(KeePassExe);
    StartPlugin();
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
        dialog.Click(IDC_ADD);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "%KEEPASSDIR%\\Backups");
}
