// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/OptionsDialogFixture.h"

using State = ConfigFile::State;

namespace {

// Both bounds are included: Numbered("D", 1, 99) gives the 99 texts D1 to D99, and a `last` below
// `first` gives none. The tests use it for the seeded destinations and for the expected rows, so
// the number in a text equals the number of the key it was stored under.
std::vector<std::string> Numbered(const std::string& stem, int first, int last) {
    std::vector<std::string> texts;
    for (int i = first; i <= last; ++i) texts.push_back(stem + std::to_string(i));
    return texts;
}

// The key follows the built-in text directly. Comparing a whole box text with this therefore also
// checks which key the box names.
std::string StoreFailureText(const std::string& key) {
    return BuiltIn(40026) + key;
}

}  // namespace

TEST_F(OptionsDialogTest, OpensOwnedByTheHostWindowWithLabelsFromTheTextTable) {
    StartPlugin();
    struct Label {
        int id;
        const char* text;
    };
    // The ampersands belong to the expected texts, since a control's window text keeps the mark of
    // its access key. The group box is expected to have an empty caption.
    const Label labels[] = {
        {IDC_DESTINATION_LABEL, "Destination"},
        {IDC_LIST_LABEL, "A backup of the DB will be created in the following directories"},
        {IDC_ADD, "&Add"},
        {IDC_REMOVE, "&Remove"},
        {IDC_KEEP_COUNT_LABEL, "Number of backups to keep:"},
        {IDC_PREFIX_ON_OPEN_LABEL, "File Prefix for backups on Open"},
        {IDC_PREFIX_ON_SAVE_LABEL, "File Prefix for backups on Save"},
        {IDC_START_PROGRAM, "Additional program to be launched for each backup file created"},
        {IDC_SHOW_WINDOW, "Show Window"},
        {IDC_OK, "&OK"},
        {IDC_CANCEL, "&Cancel"},
        {IDC_PROGRAM_GROUP, ""},
        {IDC_DESTINATION_BROWSE, "..."},
        {IDC_PROGRAM_BROWSE, "..."},
    };
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        EXPECT_EQ(dialog.Title(), "Quillvane Options");
        for (const Label& label : labels) EXPECT_EQ(dialog.Text(label.id), label.text) << "control " << label.id;
        dialog.Click(IDC_CANCEL);
    }));
    // The owner is asked from the driver, because the dialog is already gone when OpenOptions
    // returns.
    EXPECT_EQ(driver.Owner(), host.GetMainWindowHandle());
}

// The language file has only three of the dialog's texts. A text missing from it falls back to the
// built-in one by itself, so a partly translated file gives a mixed dialog.
TEST_F(OptionsDialogTest, LabelsComeFromTheLanguageFileWhenItHasThem) {
    host.SetLanguageName("Test");
    WriteFile(InTestDir("Test_Quillvane.plng"),
              "[Quillvane]\r\nSD_TITLE=Sicherungen\r\nSD_ADD=&Dazu\r\nSD_SAVEPRFX=Vorsilbe beim Speichern\r\n");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Title(), "Sicherungen");
        EXPECT_EQ(dialog.Text(IDC_ADD), "&Dazu");
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE_LABEL), "Vorsilbe beim Speichern");
        EXPECT_EQ(dialog.Text(IDC_REMOVE), "&Remove");
        dialog.Click(IDC_CANCEL);
    }));
}

// One destination is stored so that the list has a row which could have been selected and copied
// into the edit at opening. The edit must be empty all the same.
TEST_F(OptionsDialogTest, OpeningPutsTheFocusOnAnEmptyDestinationEdit) {
    StoreDestinations({"C:\\Backups"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        // GetFocus only knows the focus of the calling thread's own message queue, so this
        // comparison relies on the script running on the dialog's thread.
        EXPECT_EQ(GetFocus(), dialog.Item(IDC_DESTINATION_EDIT));
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "");
        dialog.Click(IDC_CANCEL);
    }));
}

TEST_F(OptionsDialogTest, NoDestinationStoredShowsAnEmptyListAndOkStoresNoDestinationKey) {
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_TRUE(dialog.Rows().empty());
        dialog.Click(IDC_OK);
    }));
    // An empty list must not leave an empty first key behind: the state asked for is that of a key
    // never written.
    EXPECT_EQ(StateOf(DestinationKey(1)), State::NeverStored);
}

TEST_F(OptionsDialogTest, StoredDestinationsAreListedExactlyAsStored) {
    // A placeholder and outer spaces are the texts that expanding or trimming would change on the
    // way into the list.
    StoreDestinations({"C:\\Backups", "%DBDIR%\\Copies", "  spaced  "});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"C:\\Backups", "%DBDIR%\\Copies", "  spaced  "}));
        dialog.Click(IDC_CANCEL);
    }));
}

// OK writes the rows to keys 1, 2 and so on, then clears the keys left over from the rows listed
// at opening. Here A, B, C becomes A, C: key 2 changes from B to C, and key 3 is cleared. Without
// the clearing, C would be listed twice at the next opening.
TEST_F(OptionsDialogTest, RemovingTheMiddleRowMovesTheLastUpAndClearsItsOldKey) {
    StoreDestinations({"A", "B", "C"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SelectRow(1);
        dialog.Click(IDC_REMOVE);
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A", "C"}));
        // No row takes over the selection, so a second Remove would not silently hit a neighbour.
        // The edit still holds the removed text, which can be added again from there.
        EXPECT_EQ(dialog.SelectedRow(), LB_ERR);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "B");
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "A");
    EXPECT_EQ(Stored(DestinationKey(2)), "C");
    EXPECT_EQ(StateOf(DestinationKey(3)), State::NeverStored);
    EXPECT_EQ(StateOf(DestinationKey(4)), State::NeverStored);
}

TEST_F(OptionsDialogTest, AddingARowAppendsItAndOkStoresItWithoutClearingAnyKey) {
    StoreDestinations({"A", "B"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Enter(IDC_DESTINATION_EDIT, "C");
        dialog.Click(IDC_ADD);
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A", "B", "C"}));
        // Add leaves the text in the edit, so a variation of it can be typed and added next.
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "C");
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "A");
    EXPECT_EQ(Stored(DestinationKey(2)), "B");
    EXPECT_EQ(Stored(DestinationKey(3)), "C");
    EXPECT_EQ(StateOf(DestinationKey(4)), State::NeverStored);
}

// The texts are chosen so that order shows: a sorted list box would give A, M, Z, Z instead of M,
// Z, A, Z. The second Z shows that duplicates are neither refused nor merged.
TEST_F(OptionsDialogTest, RowsKeepTheirOrderAndTheSameTextMayBeAddedTwice) {
    StoreDestinations({"M"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        for (const char* text : {"Z", "A", "Z"}) {
            dialog.Enter(IDC_DESTINATION_EDIT, text);
            dialog.Click(IDC_ADD);
        }
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"M", "Z", "A", "Z"}));
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(2)), "Z");
    EXPECT_EQ(Stored(DestinationKey(3)), "A");
    EXPECT_EQ(Stored(DestinationKey(4)), "Z");
}

TEST_F(OptionsDialogTest, AddingWithAnEmptyEditDoesNothing) {
    StoreDestinations({"A"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_ADD);
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A"}));
        dialog.Click(IDC_CANCEL);
    }));
    // An empty edit is passed over silently, unlike a Remove without a selection, which shows a
    // box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(OptionsDialogTest, TextsAreAddedAsTypedWithoutTrimmingOrExpanding) {
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Enter(IDC_DESTINATION_EDIT, " %NOSUCHVAR%\\x ");
        dialog.Click(IDC_ADD);
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{" %NOSUCHVAR%\\x "}));
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), " %NOSUCHVAR%\\x ");
}

// The edit is a copy of the row and has no link back to it. Changing a destination takes a Remove
// and an Add, so B2, which was typed but never added, reaches neither the list nor key 2.
TEST_F(OptionsDialogTest, SelectingARowCopiesItIntoTheEditAndEditingLeavesTheRowAlone) {
    StoreDestinations({"A", "B"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SelectRow(1);
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "B");
        dialog.Enter(IDC_DESTINATION_EDIT, "B2");
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(dialog.Text(IDC_DESTINATION_EDIT), "B2");
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(2)), "B");
}

TEST_F(OptionsDialogTest, RemoveWithoutASelectionAsksForOne) {
    StoreDestinations({"A"});
    StartPlugin();
    // The handle is kept outside the script because the box records are compared with it after the
    // dialog has been destroyed. The comparison shows that the box belonged to the dialog and not
    // to the host's main window.
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        dialog.Click(IDC_REMOVE);
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A"}));
        dialog.Click(IDC_CANCEL);
    }));
    std::vector<BoxRecord> boxes = BoxesWithText(NoSelectionText);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, dialogSeen);
    EXPECT_EQ(boxes[0].caption, PluginCaption);
    // MB_OK is zero, so equality also says that the box had no icon and no other flag.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

// The list takes at most 99 rows, and OK touches only keys that belong to listed rows. Of the 105
// stored destinations, D100 to D105 are never shown, yet they must survive an OK with their text
// unchanged.
TEST_F(OptionsDialogTest, MoreThan99StoredShowsTheFirst99AndLeavesKey100AndAboveAlone) {
    StoreDestinations(Numbered("D", 1, 105));
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), Numbered("D", 1, 99));
        dialog.Click(IDC_OK);
    }));
    for (int number = 1; number <= 105; ++number)
        EXPECT_EQ(Stored(DestinationKey(number)), "D" + std::to_string(number)) << "key " << number;
}

// Removing D1 from the 99 listed rows leaves D2 to D99, which OK writes to keys 1 to 98: key 1
// becomes D2 and key 98 becomes D99. Key 99 is then cleared, as it was the last one listed at
// opening. D100 does not move up into the gap, and keys 100 to 105 are left alone.
TEST_F(OptionsDialogTest, RemovingFromAFullListClearsOnlyUpToTheLastListedKey) {
    StoreDestinations(Numbered("D", 1, 105));
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SelectRow(0);
        dialog.Click(IDC_REMOVE);
        dialog.Click(IDC_OK);
    }));
    for (int number = 1; number <= 98; ++number)
        EXPECT_EQ(Stored(DestinationKey(number)), "D" + std::to_string(number + 1)) << "key " << number;
    EXPECT_EQ(StateOf(DestinationKey(99)), State::NeverStored);
    for (int number = 100; number <= 105; ++number)
        EXPECT_EQ(Stored(DestinationKey(number)), "D" + std::to_string(number)) << "key " << number;
}

// With 99 rows present, the next Add is refused with a box and the dialog stays usable. The OK
// that follows must not create key 100.
TEST_F(OptionsDialogTest, AddingTo99RowsSaysTheMaximumIsReachedAndAddsNothing) {
    StoreDestinations(Numbered("D", 1, 99));
    StartPlugin();
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        dialog.Enter(IDC_DESTINATION_EDIT, "X");
        dialog.Click(IDC_ADD);
        EXPECT_EQ(dialog.Rows().size(), 99u);
        dialog.Click(IDC_OK);
    }));
    std::vector<BoxRecord> boxes = BoxesWithText(MaximumReachedText);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, dialogSeen);
    EXPECT_EQ(boxes[0].caption, PluginCaption);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(StateOf(DestinationKey(100)), State::NeverStored);
}

// The first opening counts three rows and the second only one. If the count of three were still in
// use, removing A and pressing OK would clear keys 1 to 3 and lose C, which the second dialog
// never listed.
TEST_F(OptionsDialogTest, TheRowCountIsTakenAfreshAtEachOpening) {
    StoreDestinations({"A", "B", "C"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) { dialog.Click(IDC_CANCEL); }));
    // The list now ends at the missing key 2; key 3 is beyond it and must stay.
    host.Config().Erase(DestinationKey(2));
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A"}));
        dialog.SelectRow(0);
        dialog.Click(IDC_REMOVE);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(StateOf(DestinationKey(1)), State::NeverStored);
    EXPECT_EQ(StateOf(DestinationKey(2)), State::NeverStored);
    EXPECT_EQ(Stored(DestinationKey(3)), "C");
}

// The host may open a second dialog from inside a box of the first; each
// clears on OK only the keys of the rows it listed itself.
TEST_F(OptionsDialogTest, ADialogOpenedInsideAnotherKeepsEachItsOwnRowCount) {
    StoreDestinations({"A"});
    StartPlugin();
    // The flag is shared with the handler, which stays installed in `boxes` after the test body
    // and its locals have gone.
    auto innerOpened = std::make_shared<bool>(false);
    boxes->onBox = [this, innerOpened](const BoxRecord& box) {
        // Only the box that asks for a selection opens the second dialog, and only once; other
        // boxes pass through.
        if (box.text != NoSelectionText || *innerOpened) return;
        // The store grows from one destination to four while the first dialog is open, so the two
        // dialogs have different row counts: one for the outer, four for the inner.
        StoreDestinations({"A", "B", "C", "D"});
        // The fixture's own driver is still busy with the outer dialog at this point, so the inner
        // one gets a driver of its own.
        OptionsDialogDriver inner;
        *innerOpened = inner.Run(loader, [](DialogControls& dialog) {
            EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A", "B", "C", "D"}));
            dialog.Click(IDC_CANCEL);
        });
    };
    // The first Remove has no selection and brings up the box in which the inner dialog runs from
    // start to end. The outer script then removes its only row, A, and OK clears key 1. Had the
    // inner dialog's count of four replaced the outer one, keys 2 to 4 would be cleared as well.
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_REMOVE);
        dialog.SelectRow(0);
        dialog.Click(IDC_REMOVE);
        dialog.Click(IDC_OK);
    }));
    ASSERT_TRUE(*innerOpened);
    EXPECT_EQ(StateOf(DestinationKey(1)), State::NeverStored);
    EXPECT_EQ(Stored(DestinationKey(2)), "B");
    EXPECT_EQ(Stored(DestinationKey(3)), "C");
    EXPECT_EQ(Stored(DestinationKey(4)), "D");
}

// A text typed as the number of backups to keep and the text OK stores for it. What is stored is a
// number from 1 to 99, not the characters typed.
struct KeepCountCase {
    const char* typed;
    const char* stored;
};

class KeepCountTest : public OptionsDialogTest, public ::testing::WithParamInterface<KeepCountCase> {};

TEST_P(KeepCountTest, OkStoresTheKeepCountAndTheNextOpeningShowsIt) {
    // The seeded 3 is not the expected result of any case, so a case cannot pass because OK left
    // the old value in place.
    host.Config().SetText("Quillvane.KeepXBackups", "3");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), "3");
        dialog.Enter(IDC_KEEP_COUNT, GetParam().typed);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored("Quillvane.KeepXBackups"), GetParam().stored);
    // The second opening shows the corrected number, not the typed text: after typing 100 the edit
    // shows 99.
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), GetParam().stored);
        dialog.Click(IDC_CANCEL);
    }));
}

// An empty edit and 0 both become 1, the lower end. 007 is stored as 7 because the text is read as
// a number, and 100 is brought down to 99. The last case has 30 digits, more than a 64-bit integer
// can hold, and must end at 99 instead of wrapping round to some other number.
INSTANTIATE_TEST_SUITE_P(Typed, KeepCountTest,
                         ::testing::Values(KeepCountCase{"", "1"}, KeepCountCase{"7", "7"}, KeepCountCase{"0", "1"},
                                           KeepCountCase{"007", "7"}, KeepCountCase{"99", "99"},
                                           KeepCountCase{"100", "99"},
                                           KeepCountCase{"123456789012345678901234567890", "99"}));

// Dialogs usually take Escape as Cancel. This one has to stay open on it, while its Cancel button
// still closes it.
TEST_F(OptionsDialogTest, EscapeLeavesTheDialogOpen) {
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.PressKey(IDC_DESTINATION_EDIT, VK_ESCAPE);
        EXPECT_TRUE(dialog.IsOpen());
        dialog.Click(IDC_CANCEL);
        EXPECT_FALSE(dialog.IsOpen());
    }));
}

TEST_F(OptionsDialogTest, EnterInAnEditActsAsOk) {
    StartPlugin();
    // The script clicks no button: the key press alone has to end the dialog and store the count.
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SetText(IDC_KEEP_COUNT, "7");
        dialog.PressKey(IDC_KEEP_COUNT, VK_RETURN);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(Stored("Quillvane.KeepXBackups"), "7");
}

// Ways to store the settings.
enum class Storing { EnterInTheDestinationEdit, OkButton };

class StoringTest : public OptionsDialogTest, public ::testing::WithParamInterface<Storing> {};

// Only Add moves a text from the edit into the list, and OK stores the list. Enter in the
// destination edit therefore means OK and not Add, so the typed folder is dropped either way and
// key 2 is never written.
TEST_P(StoringTest, AFolderTypedButNotAddedIsDropped) {
    StoreDestinations({"A"});
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SetText(IDC_DESTINATION_EDIT, "E:\\Typed");
        if (GetParam() == Storing::EnterInTheDestinationEdit)
            dialog.PressKey(IDC_DESTINATION_EDIT, VK_RETURN);
        else
            dialog.Click(IDC_OK);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "A");
    EXPECT_EQ(StateOf(DestinationKey(2)), State::NeverStored);
}

// The function gives each case a readable name in place of an index. GoogleTest needs these names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, StoringTest, ::testing::Values(Storing::EnterInTheDestinationEdit, Storing::OkButton),
                         [](const ::testing::TestParamInfo<Storing>& info) {
                             return info.param == Storing::OkButton ? std::string("OkButton")
                                                                    : std::string("EnterInTheDestinationEdit");
                         });

TEST_F(OptionsDialogTest, OkStoresEveryUnlockedSettingAsTypedAndTheNextOpeningShowsThem) {
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Enter(IDC_PREFIX_ON_OPEN, "Opened_");
        dialog.Enter(IDC_PREFIX_ON_SAVE, "%KEEPASSDIR%\\Saved_");
        // Nothing is stored yet, so the program starts switched off. Its box has to be clicked
        // first, because the program edit and Show Window are enabled only while it is checked.
        dialog.Click(IDC_START_PROGRAM);
        dialog.Enter(IDC_PROGRAM_EDIT, "%KEEPASSDIR%\\tool.exe");
        dialog.Click(IDC_SHOW_WINDOW);
        dialog.Click(IDC_OK);
    }));
    // Placeholders are stored as typed, not as the folder they stand for, and check boxes are
    // stored as the words True and False.
    EXPECT_EQ(Stored("Quillvane.PrefixOnOpen"), "Opened_");
    EXPECT_EQ(Stored("Quillvane.PrefixOnSave"), "%KEEPASSDIR%\\Saved_");
    EXPECT_EQ(Stored("Quillvane.StartExtPrg"), "True");
    EXPECT_EQ(Stored("Quillvane.ExtPrgPath"), "%KEEPASSDIR%\\tool.exe");
    EXPECT_EQ(Stored("Quillvane.ShowWindow"), "True");
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_OPEN), "Opened_");
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE), "%KEEPASSDIR%\\Saved_");
        EXPECT_TRUE(dialog.Checked(IDC_START_PROGRAM));
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "%KEEPASSDIR%\\tool.exe");
        EXPECT_TRUE(dialog.Checked(IDC_SHOW_WINDOW));
        dialog.Click(IDC_CANCEL);
    }));
}

// Only the path is stored, and a missing switch counts as off. The disabled edit still shows the
// path, and the switch itself stays enabled so that the program can be turned on.
TEST_F(OptionsDialogTest, WithTheProgramOffItsEditBrowseAndShowWindowAreDisabled) {
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\tool.exe");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_FALSE(dialog.Checked(IDC_START_PROGRAM));
        EXPECT_TRUE(dialog.Enabled(IDC_START_PROGRAM));
        EXPECT_FALSE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_FALSE(dialog.Enabled(IDC_PROGRAM_BROWSE));
        EXPECT_FALSE(dialog.Enabled(IDC_SHOW_WINDOW));
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "C:\\tool.exe");
        // The dependent controls follow the click at once, without an OK or a new opening.
        dialog.Click(IDC_START_PROGRAM);
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_BROWSE));
        EXPECT_TRUE(dialog.Enabled(IDC_SHOW_WINDOW));
        dialog.Click(IDC_CANCEL);
    }));
}

// Disabling controls does not discard their values. OK writes the path and Show Window although
// both are disabled, so the program can be switched on again later with its old settings.
TEST_F(OptionsDialogTest, UncheckingTheProgramDisablesItsControlsAndOkStillStoresPathAndShowWindow) {
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\tool.exe");
    host.Config().SetText("Quillvane.ShowWindow", "True");
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_TRUE(dialog.Checked(IDC_START_PROGRAM));
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_BROWSE));
        EXPECT_TRUE(dialog.Enabled(IDC_SHOW_WINDOW));
        dialog.Click(IDC_START_PROGRAM);
        EXPECT_FALSE(dialog.Checked(IDC_START_PROGRAM));
        EXPECT_FALSE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_FALSE(dialog.Enabled(IDC_PROGRAM_BROWSE));
        EXPECT_FALSE(dialog.Enabled(IDC_SHOW_WINDOW));
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored("Quillvane.StartExtPrg"), "False");
    EXPECT_EQ(Stored("Quillvane.ExtPrgPath"), "C:\\tool.exe");
    EXPECT_EQ(Stored("Quillvane.ShowWindow"), "True");
}

TEST_F(OptionsDialogTest, TextsLongerThan259CharactersAreStoredCut) {
    // The program text has 303 characters, the drive part of three included. What is stored is its
    // first 259: the drive part and 256 times p.
    const std::string openPrefix(300, 'o'), savePrefix(300, 's'), program = "C:\\" + std::string(300, 'p');
    StartPlugin();
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialog.Enter(IDC_PREFIX_ON_OPEN, openPrefix);
        dialog.Enter(IDC_PREFIX_ON_SAVE, savePrefix);
        dialog.Click(IDC_START_PROGRAM);
        dialog.Enter(IDC_PROGRAM_EDIT, program);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored("Quillvane.PrefixOnOpen"), openPrefix.substr(0, 259));
    EXPECT_EQ(Stored("Quillvane.PrefixOnSave"), savePrefix.substr(0, 259));
    EXPECT_EQ(Stored("Quillvane.ExtPrgPath"), program.substr(0, 259));
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE), savePrefix.substr(0, 259));
        dialog.Click(IDC_CANCEL);
    }));
}

// Ways to leave the dialog without OK.
enum class Leaving { CancelButton, CloseRequest };

class LeavingTest : public OptionsDialogTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(LeavingTest, LeavingWithoutOkAfterChangesStoresNothingAndKeepsTheSettings) {
    StoreDestinations({"A", "B"});
    host.Config().SetText("Quillvane.KeepXBackups", "3");
    host.Config().SetText("Quillvane.PrefixOnOpen", "o_");
    host.Config().SetText("Quillvane.PrefixOnSave", "s_");
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\tool.exe");
    StartPlugin();
    // The snapshot is taken after StartPlugin, so anything written during the start is already in
    // it. Comparing the whole file catches a write to any key, not only to those the script
    // changed.
    const std::string storedBefore = ReadFile(host.Config().Path());
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.SelectRow(0);
        dialog.Click(IDC_REMOVE);
        dialog.Enter(IDC_DESTINATION_EDIT, "C");
        dialog.Click(IDC_ADD);
        dialog.Enter(IDC_KEEP_COUNT, "9");
        dialog.Enter(IDC_PREFIX_ON_OPEN, "changed");
        dialog.Enter(IDC_PREFIX_ON_SAVE, "changed");
        // The path and Show Window are changed before the program box is clicked, since unchecking
        // that box disables both.
        dialog.Enter(IDC_PROGRAM_EDIT, "C:\\other.exe");
        dialog.Click(IDC_SHOW_WINDOW);
        dialog.Click(IDC_START_PROGRAM);
        if (GetParam() == Leaving::CancelButton)
            dialog.Click(IDC_CANCEL);
        else
            SendMessageA(dialog.Handle(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(ReadFile(host.Config().Path()), storedBefore);
    // The unchanged file says nothing about the settings the plug-in holds in memory. The second
    // opening shows that those were not changed either. Show Window was never stored and is
    // expected to be off.
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), "3");
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_OPEN), "o_");
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE), "s_");
        EXPECT_TRUE(dialog.Checked(IDC_START_PROGRAM));
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), "C:\\tool.exe");
        EXPECT_FALSE(dialog.Checked(IDC_SHOW_WINDOW));
        dialog.Click(IDC_CANCEL);
    }));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTest, ::testing::Values(Leaving::CancelButton, Leaving::CloseRequest),
                         [](const ::testing::TestParamInfo<Leaving>& info) {
                             return info.param == Leaving::CancelButton ? std::string("CancelButton")
                                                                        : std::string("CloseRequest");
                         });

TEST_F(OptionsDialogTest, WithoutAnyConfigurationObjectTheListIsEmptyAndOkChangesNothing) {
    StoreDestinations({"A"});
    host.Config().SetText("Quillvane.KeepXBackups", "3");
    StartPlugin();
    // The classes are refused after the start, when the plug-in has already read its settings. The
    // destinations are read from the store at each opening, so the list is now empty, whereas the
    // keep count comes from memory and is still known.
    host.RefuseClass(CLSID_KpConfigRead);
    host.RefuseClass(CLSID_KpConfigWrite);
    const std::string storedBefore = ReadFile(host.Config().Path());
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_TRUE(dialog.Rows().empty());
        dialog.Enter(IDC_DESTINATION_EDIT, "B");
        dialog.Click(IDC_ADD);
        dialog.Enter(IDC_KEEP_COUNT, "8");
        dialog.Click(IDC_OK);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(ReadFile(host.Config().Path()), storedBefore);
    // The added row B would have gone to key 1, so that is the key the box names.
    EXPECT_EQ(BoxesWithText(StoreFailureText("Quillvane.Destination.1")).size(), 1u);
    // The store is still refused here, so the 3 comes from the settings in memory. The typed 8 was
    // not taken over, because it could not be stored.
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), "3");
        dialog.Click(IDC_CANCEL);
    }));
}

TEST_F(OptionsDialogTest, WithoutAWritableConfigurationOkEndsTheDialogAndStoresNothing) {
    StoreDestinations({"A"});
    StartPlugin();
    // Only writing is refused. The list can still be read and shows A, unlike in the test where
    // both classes are refused.
    host.RefuseClass(CLSID_KpConfigWrite);
    const std::string storedBefore = ReadFile(host.Config().Path());
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), (std::vector<std::string>{"A"}));
        dialog.SelectRow(0);
        dialog.Click(IDC_REMOVE);
        dialog.Click(IDC_OK);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(ReadFile(host.Config().Path()), storedBefore);
    // With the only row removed, OK has nothing to write for key 1 but has to clear it, and a
    // failed clearing is reported like a failed store. One box comes up in all, although none of
    // the other settings could be stored either.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, StoreFailureText("Quillvane.Destination.1"));
}

// As the menu's switches do; the one box names the first key not kept, comes
// once the store object is given back, and the other settings are kept.
class OptionsDialogOk : public OptionsDialogTest {
protected:
    // The start value of -1 stands for a box that never came, so the later comparison with 0
    // cannot pass by default.
    int liveAtBox = -1;
};

TEST_F(OptionsDialogOk, ReportsASettingTheStoreDidNotKeepAndStoresTheRest) {
    StartPlugin();
    // Two keys are refused, but only the keep count, the first of them, may be named in the box.
    host.Config().RefuseStoresOf("Quillvane.KeepXBackups");
    host.Config().RefuseStoresOf("Quillvane.ShowWindow");
    // The objects are counted while the box is up. After the dialog has ended, a store object held
    // for too long would no longer be noticed.
    boxes->onBox = [this](const BoxRecord&) { liveAtBox = host.LiveObjects(); };
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        dialog.Enter(IDC_DESTINATION_EDIT, "E:\\Backups");
        dialog.Click(IDC_ADD);
        dialog.Enter(IDC_KEEP_COUNT, "8");
        dialog.Click(IDC_OK);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, StoreFailureText("Quillvane.KeepXBackups"));
    EXPECT_EQ(Boxes()[0].Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Boxes()[0].owner, dialogSeen);
    EXPECT_EQ(liveAtBox, 0) << "the store object was held across the box";
    EXPECT_EQ(Stored(DestinationKey(1)), "E:\\Backups");
    // The script never touched this prefix. OK stores the value the plug-in had for it, and the
    // refused keep count does not stop that.
    EXPECT_EQ(Stored("Quillvane.PrefixOnSave"), "SavedDBs\\Backup_of_");
}

TEST_F(OptionsDialogTest, EnterInAPathEditStoresAsTypedAndAsksNothingAfterTheDialogEnded) {
    StartPlugin();
    const std::string program = InTestDir("tool.exe");
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialog.Click(IDC_START_PROGRAM);
        // The focus is put into the path edit so that the end of the dialog takes it away from
        // there. That loss of focus must not bring up a question.
        dialog.FocusOn(IDC_PROGRAM_EDIT);
        dialog.SetText(IDC_PROGRAM_EDIT, program);
        dialog.PressKey(IDC_PROGRAM_EDIT, VK_RETURN);
        EXPECT_FALSE(dialog.IsOpen());
    }));
    EXPECT_EQ(Stored("Quillvane.ExtPrgPath"), program);
    // A question whose answer could no longer reach the stored settings is not asked.
    EXPECT_TRUE(Boxes().empty());
}
