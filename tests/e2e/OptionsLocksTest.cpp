// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/OptionsDialogFixture.h"

namespace {

// What the script leaves in each control a user can change, and so what OK
// stores for each setting the command line did not fix.
const std::map<std::string, std::string> changedValues = {
    {"Quillvane.Destination.2", "C:\\NewDestination"},
    {"Quillvane.KeepXBackups", "8"},
    {"Quillvane.PrefixOnOpen", "open_new_"},
    {"Quillvane.PrefixOnSave", "save_new_"},
    {"Quillvane.StartExtPrg", "True"},
    {"Quillvane.ExtPrgPath", "C:\\new.exe"},
    {"Quillvane.ShowWindow", "True"},
};

// One command line with what the dialog must show at opening, before the script changes anything,
// and what must survive OK. The table fills the fields by position, so a reordered or inserted
// field needs the same change in each row.
struct LockCase {
    const char* name;
    std::vector<std::string> arguments;
    bool informed;  // the locked-options box is shown
    std::vector<std::string> rows;
    const char* keepCount;
    const char* prefixOnOpen;
    const char* prefixOnSave;
    bool programChecked;
    const char* programPath;
    bool showChecked;
    // Enabled: Add and Remove, keep count, program box, program edit and its
    // "...", Show Window.
    bool listEditable, countEditable, programBoxEditable, programEditable, showEditable;
    // Keys OK must leave as they were stored.
    std::vector<std::string> keptKeys;
};

// A fixed destination list, count, program or Show Window disables its controls and brings up the
// box. A fixed prefix does neither: its edit shows the command line's text and stays enabled, but
// what is typed there is not stored. In the Program case Show Window is enabled, since the program
// is on; in most other cases it is disabled only because the stored switch is off.
const LockCase lockCases[] = {
    {"NoLock", {}, false, {"C:\\StoredDestination"}, "3", "stored_open_", "stored_save_", false, "C:\\stored.exe",
     false, true, true, true, false, false, {}},
    {"Destinations", {"-quillvane.dest:C:\\CommandLineDestination"}, true, {"C:\\CommandLineDestination"}, "3",
     "stored_open_", "stored_save_", false, "C:\\stored.exe", false, false, true, true, false, false,
     {"Quillvane.Destination.2"}},
    {"KeepCount", {"-quillvane.cnt:5"}, true, {"C:\\StoredDestination"}, "5", "stored_open_", "stored_save_", false,
     "C:\\stored.exe", false, true, false, true, false, false, {"Quillvane.KeepXBackups"}},
    {"Program", {"-quillvane.prog:C:\\CommandLine\\tool.exe"}, true, {"C:\\StoredDestination"}, "3", "stored_open_",
     "stored_save_", true, "C:\\CommandLine\\tool.exe", false, true, true, false, false, true,
     {"Quillvane.StartExtPrg", "Quillvane.ExtPrgPath"}},
    {"ShowWindow", {"-quillvane.show:1"}, true, {"C:\\StoredDestination"}, "3", "stored_open_", "stored_save_", false,
     "C:\\stored.exe", true, true, true, true, false, false, {"Quillvane.ShowWindow"}},
    {"SavePrefix", {"-quillvane.prfxs:cmd_save_"}, false, {"C:\\StoredDestination"}, "3", "stored_open_", "cmd_save_",
     false, "C:\\stored.exe", false, true, true, true, false, false, {"Quillvane.PrefixOnSave"}},
    {"OpenPrefix", {"-quillvane.prfxo:cmd_open_"}, false, {"C:\\StoredDestination"}, "3", "cmd_open_", "stored_save_",
     false, "C:\\stored.exe", false, true, true, true, false, false, {"Quillvane.PrefixOnOpen"}},
};

// The stored settings, and a script that changes whatever the dialog lets it.
class OptionsFixedTest : public OptionsDialogTest {
protected:
    // The stored texts and the count differ from those on the command lines and from those the
    // script types: the count is 3 here, 5 when fixed and 8 when typed. A wrong value thus shows
    // where it came from.
    void StoreSettings() {
        StoreDestinations({"C:\\StoredDestination"});
        host.Config().SetText("Quillvane.KeepXBackups", "3");
        host.Config().SetText("Quillvane.PrefixOnOpen", "stored_open_");
        host.Config().SetText("Quillvane.PrefixOnSave", "stored_save_");
        host.Config().SetText("Quillvane.StartExtPrg", "False");
        host.Config().SetText("Quillvane.ExtPrgPath", "C:\\stored.exe");
        host.Config().SetText("Quillvane.ShowWindow", "False");
    }

    // Everything a user can change is changed, the rest only tried.
    static void ChangeWhatIsEditable(DialogControls& dialog) {
        dialog.Enter(IDC_DESTINATION_EDIT, "C:\\NewDestination");
        // The destination edit accepts text in each case, but with a fixed list Add is disabled
        // and the text goes nowhere.
        if (dialog.Enabled(IDC_ADD)) dialog.Click(IDC_ADD);
        if (dialog.Enabled(IDC_KEEP_COUNT)) dialog.Enter(IDC_KEEP_COUNT, "8");
        // The prefixes are typed even when fixed, which puts to the test that OK ignores them
        // then.
        dialog.Enter(IDC_PREFIX_ON_OPEN, "open_new_");
        dialog.Enter(IDC_PREFIX_ON_SAVE, "save_new_");
        // This click comes first because it can enable the two controls below, whose state is
        // asked only afterwards. When the program is fixed, the box and the edit are skipped and
        // only Show Window is changed.
        if (dialog.Enabled(IDC_START_PROGRAM)) dialog.Click(IDC_START_PROGRAM);
        if (dialog.Enabled(IDC_PROGRAM_EDIT)) dialog.Enter(IDC_PROGRAM_EDIT, "C:\\new.exe");
        if (dialog.Enabled(IDC_SHOW_WINDOW)) dialog.Click(IDC_SHOW_WINDOW);
    }

    // What the settings file holds under each key the script changes.
    std::map<std::string, std::string> StoredChangedKeys() {
        std::map<std::string, std::string> stored;
        for (const auto& [key, value] : changedValues) stored[key] = Stored(key);
        return stored;
    }

    // Each changed key holds the script's value, unless it is to be kept as it was.
    void ExpectStoredExcept(const std::vector<std::string>& keptKeys, std::map<std::string, std::string>& storedBefore) {
        for (const auto& [key, value] : changedValues) {
            bool kept = std::find(keptKeys.begin(), keptKeys.end(), key) != keptKeys.end();
            EXPECT_EQ(Stored(key), kept ? storedBefore[key] : value) << key;
        }
    }
};

class OptionsLocksTest : public OptionsFixedTest, public ::testing::WithParamInterface<LockCase> {};

}  // namespace

TEST_P(OptionsLocksTest, TheDialogShowsAndKeepsWhatTheCommandLineFixed) {
    const LockCase& lock = GetParam();
    StoreSettings();
    StartPlugin(lock.arguments);
    std::map<std::string, std::string> storedBefore = StoredChangedKeys();
    bool dialogVisibleAtBox = true;
    boxes->onBox = [&](const BoxRecord& box) {
        if (box.text == ParametersLockedText) dialogVisibleAtBox = IsWindowVisible(box.owner) != FALSE;
    };
    boxes->Clear();
    HWND dialogSeen = nullptr;
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        dialogSeen = dialog.Handle();
        EXPECT_EQ(dialog.Rows(), lock.rows);
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), lock.keepCount);
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_OPEN), lock.prefixOnOpen);
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE), lock.prefixOnSave);
        EXPECT_EQ(dialog.Checked(IDC_START_PROGRAM), lock.programChecked);
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), lock.programPath);
        EXPECT_EQ(dialog.Checked(IDC_SHOW_WINDOW), lock.showChecked);
        EXPECT_EQ(dialog.Enabled(IDC_ADD), lock.listEditable);
        EXPECT_EQ(dialog.Enabled(IDC_REMOVE), lock.listEditable);
        EXPECT_EQ(dialog.Enabled(IDC_KEEP_COUNT), lock.countEditable);
        EXPECT_EQ(dialog.Enabled(IDC_START_PROGRAM), lock.programBoxEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PROGRAM_EDIT), lock.programEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PROGRAM_BROWSE), lock.programEditable);
        EXPECT_EQ(dialog.Enabled(IDC_SHOW_WINDOW), lock.showEditable);
        for (int alwaysOpen : {IDC_DESTINATION_EDIT, IDC_DESTINATION_BROWSE, IDC_DESTINATION_LIST, IDC_PREFIX_ON_OPEN,
                               IDC_PREFIX_ON_SAVE, IDC_OK, IDC_CANCEL})
            EXPECT_TRUE(dialog.Enabled(alwaysOpen)) << "control " << alwaysOpen;
        EXPECT_EQ(dialog.Item(IDC_ENFORCED_NOTE), nullptr) << "the command line is no administrator";
        ChangeWhatIsEditable(dialog);
        dialog.Click(IDC_OK);
    }));

    std::vector<BoxRecord> informed = BoxesWithText(ParametersLockedText);
    ASSERT_EQ(informed.size(), lock.informed ? 1u : 0u);
    if (lock.informed) {
        EXPECT_EQ(informed[0].owner, dialogSeen);
        EXPECT_EQ(informed[0].caption, PluginCaption);
        EXPECT_EQ(informed[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        EXPECT_FALSE(dialogVisibleAtBox) << "the box comes before the dialog shows";
    }
    EXPECT_EQ(Stored(DestinationKey(1)), "C:\\StoredDestination");
    ExpectStoredExcept(lock.keptKeys, storedBefore);
    if (!lock.listEditable) {
        EXPECT_EQ(StateOf(DestinationKey(2)), ConfigFile::State::NeverStored);
    }
}

INSTANTIATE_TEST_SUITE_P(EachAlone, OptionsLocksTest, ::testing::ValuesIn(lockCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

using OptionsLockedShowWindow = OptionsDialogTest;

// Show Window is enabled only if the program is on and the command line has not fixed it.
// Switching the program on enables its edit but must not free Show Window, and switching it off
// again must not clear the fixed check mark.
TEST_F(OptionsLockedShowWindow, TogglingTheProgramLeavesAFixedShowWindowDisabled) {
    StartPlugin({"-quillvane.show:1"});
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        dialog.Click(IDC_START_PROGRAM);
        EXPECT_TRUE(dialog.Enabled(IDC_PROGRAM_EDIT));
        EXPECT_FALSE(dialog.Enabled(IDC_SHOW_WINDOW));
        dialog.Click(IDC_START_PROGRAM);
        EXPECT_FALSE(dialog.Enabled(IDC_SHOW_WINDOW));
        EXPECT_TRUE(dialog.Checked(IDC_SHOW_WINDOW));
        dialog.Click(IDC_CANCEL);
    }));
}

namespace {

struct EnforcedCase {
    const char* name;
    // KeePass.enforced.ini beside the host's executable.
    const char* enforcedFile;
    std::vector<std::string> rows;
    const char* keepCount;
    const char* prefixOnOpen;
    const char* prefixOnSave;
    bool programChecked;
    const char* programPath;
    bool showChecked;
    // Enabled as the dialog opens: Add and Remove, keep count, the two prefix
    // edits, program box, program edit and its "...", Show Window.
    bool listEditable, countEditable, openPrefixEditable, savePrefixEditable, programBoxEditable, programEditable,
        showEditable;
    bool noted;  // the administrator's line is shown
    // Keys OK must leave as they were stored.
    std::vector<std::string> keptKeys;
};

const EnforcedCase enforcedCases[] = {
    {"OnlyOtherSectionsAndKeys",
     "[Settings]\r\nQuillvane.KeepXBackups=5\r\n[KeePass]\r\nKeeAutoSave=True\r\nQuillvane.KeepXBackupsNot=5\r\n",
     {"C:\\StoredDestination"}, "3", "stored_open_", "stored_save_", false, "C:\\stored.exe", false, true, true, true,
     true, true, false, false, false, {}},
    {"KeepCount", "[KeePass]\r\nQuillvane.KeepXBackups=5\r\n", {"C:\\StoredDestination"}, "5", "stored_open_",
     "stored_save_", false, "C:\\stored.exe", false, true, false, true, true, true, false, false, true,
     {"Quillvane.KeepXBackups"}},
    {"KeepCountInOtherLetterCase", "[keepass]\r\nQUILLVANE.KEEPXBACKUPS=6\r\n", {"C:\\StoredDestination"}, "6",
     "stored_open_", "stored_save_", false, "C:\\stored.exe", false, true, false, true, true, true, false, false, true,
     {"Quillvane.KeepXBackups"}},
    {"OpenPrefix", "[KeePass]\r\nQuillvane.PrefixOnOpen=admin_open_\r\n", {"C:\\StoredDestination"}, "3",
     "admin_open_", "stored_save_", false, "C:\\stored.exe", false, true, true, false, true, true, false, false, true,
     {"Quillvane.PrefixOnOpen"}},
    {"SavePrefixWithNoValue", "[KeePass]\r\nQuillvane.PrefixOnSave=\r\n", {"C:\\StoredDestination"}, "3",
     "stored_open_", "SavedDBs\\Backup_of_", false, "C:\\stored.exe", false, true, true, true, false, true, false,
     false, true, {"Quillvane.PrefixOnSave"}},
    {"ProgramSwitch", "[KeePass]\r\nQuillvane.StartExtPrg=True\r\n", {"C:\\StoredDestination"}, "3",
     "stored_open_", "stored_save_", true, "C:\\stored.exe", false, true, true, true, true, false, true, true, true,
     {"Quillvane.StartExtPrg"}},
    {"ProgramPath", "[KeePass]\r\nQuillvane.ExtPrgPath=C:\\admin.exe\r\n", {"C:\\StoredDestination"}, "3",
     "stored_open_", "stored_save_", false, "C:\\admin.exe", false, true, true, true, true, true, false, false, true,
     {"Quillvane.ExtPrgPath"}},
    {"ShowWindow", "[KeePass]\r\nQuillvane.ShowWindow=True\r\n", {"C:\\StoredDestination"}, "3", "stored_open_",
     "stored_save_", false, "C:\\stored.exe", true, true, true, true, true, true, false, false, true,
     {"Quillvane.ShowWindow"}},
    {"FirstDestination", "[KeePass]\r\nQuillvane.Destination.1=C:\\AdminDestination\r\n", {"C:\\AdminDestination"},
     "3", "stored_open_", "stored_save_", false, "C:\\stored.exe", false, false, true, true, true, true, false, false,
     true, {"Quillvane.Destination.2"}},
    // The list holds one row, but a row added would land on keys up to 7.
    {"LaterDestination", "[KeePass]\r\nQuillvane.Destination.7=C:\\Admin7\r\n", {"C:\\StoredDestination"}, "3",
     "stored_open_", "stored_save_", false, "C:\\stored.exe", false, false, true, true, true, true, false, false, true,
     {"Quillvane.Destination.2"}},
    {"Everything",
     "[KeePass]\r\nQuillvane.Destination.100=C:\\Admin100\r\nQuillvane.KeepXBackups=7\r\n"
     "Quillvane.PrefixOnOpen=o_\r\nQuillvane.PrefixOnSave=s_\r\nQuillvane.StartExtPrg=True\r\n"
     "Quillvane.ExtPrgPath=C:\\admin.exe\r\nQuillvane.ShowWindow=False\r\n",
     {"C:\\StoredDestination"}, "7", "o_", "s_", true, "C:\\admin.exe", false, false, false, false, false, false, false,
     false, true,
     {"Quillvane.Destination.2", "Quillvane.KeepXBackups", "Quillvane.PrefixOnOpen", "Quillvane.PrefixOnSave",
      "Quillvane.StartExtPrg", "Quillvane.ExtPrgPath", "Quillvane.ShowWindow"}},
};

class OptionsEnforcedTest : public OptionsFixedTest, public ::testing::WithParamInterface<EnforcedCase> {
protected:
    // The line sits beside OK and Cancel, inside the dialog, over no control of the template.
    static void ExpectNoteInItsPlace(const DialogControls& dialog) {
        RECT note, ok, client;
        GetWindowRect(dialog.Item(IDC_ENFORCED_NOTE), &note);
        GetWindowRect(dialog.Item(IDC_OK), &ok);
        GetClientRect(dialog.Handle(), &client);
        MapWindowPoints(dialog.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_LE(note.right, ok.left);
        EXPECT_GE(note.left, client.left);
        EXPECT_LE(note.bottom, client.bottom);
        for (int id = IDC_DESTINATION_LABEL; id <= IDC_PREFIX_ON_SAVE_LABEL; ++id) {
            RECT control, overlap;
            GetWindowRect(dialog.Item(id), &control);
            EXPECT_FALSE(IntersectRect(&overlap, &note, &control)) << "control " << id;
        }
        ExpectTextFits(dialog.Item(IDC_ENFORCED_NOTE));
    }

    // Its text, broken into lines as the static control breaks it, in its own font.
    static void ExpectTextFits(HWND note) {
        RECT place;
        GetClientRect(note, &place);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(note, WM_GETFONT, 0, 0));
        EXPECT_NE(font, nullptr) << "the note keeps the system font, not the dialog's";
        HDC context = GetDC(note);
        HGDIOBJ previous = SelectObject(context, font);
        std::string text = DialogControls(GetParent(note)).Text(IDC_ENFORCED_NOTE);
        RECT needed{0, 0, place.right, 0};
        DrawTextA(context, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(context, previous);
        ReleaseDC(note, context);
        EXPECT_LE(needed.right, place.right);
        EXPECT_LE(needed.bottom, place.bottom) << "the text needs more lines than the note has";
    }
};

void PrintTo(const EnforcedCase& fixed, std::ostream* out) {
    *out << fixed.name;
}

}  // namespace

TEST_P(OptionsEnforcedTest, TheDialogShowsWhatTheAdministratorFixedAndOkWritesNoneOfIt) {
    const EnforcedCase& fixed = GetParam();
    StoreSettings();
    WriteFile(host.Enforced().Path(), fixed.enforcedFile);
    StartPlugin();
    std::map<std::string, std::string> storedBefore = StoredChangedKeys();
    boxes->Clear();
    ASSERT_TRUE(OpenOptions([&](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), fixed.rows);
        EXPECT_EQ(dialog.Text(IDC_KEEP_COUNT), fixed.keepCount);
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_OPEN), fixed.prefixOnOpen);
        EXPECT_EQ(dialog.Text(IDC_PREFIX_ON_SAVE), fixed.prefixOnSave);
        EXPECT_EQ(dialog.Checked(IDC_START_PROGRAM), fixed.programChecked);
        EXPECT_EQ(dialog.Text(IDC_PROGRAM_EDIT), fixed.programPath);
        EXPECT_EQ(dialog.Checked(IDC_SHOW_WINDOW), fixed.showChecked);
        EXPECT_EQ(dialog.Enabled(IDC_ADD), fixed.listEditable);
        EXPECT_EQ(dialog.Enabled(IDC_REMOVE), fixed.listEditable);
        EXPECT_EQ(dialog.Enabled(IDC_KEEP_COUNT), fixed.countEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PREFIX_ON_OPEN), fixed.openPrefixEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PREFIX_ON_SAVE), fixed.savePrefixEditable);
        EXPECT_EQ(dialog.Enabled(IDC_START_PROGRAM), fixed.programBoxEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PROGRAM_EDIT), fixed.programEditable);
        EXPECT_EQ(dialog.Enabled(IDC_PROGRAM_BROWSE), fixed.programEditable);
        EXPECT_EQ(dialog.Enabled(IDC_SHOW_WINDOW), fixed.showEditable);
        if (fixed.noted) {
            ASSERT_NE(dialog.Item(IDC_ENFORCED_NOTE), nullptr);
            EXPECT_TRUE(IsWindowVisible(dialog.Item(IDC_ENFORCED_NOTE)));
            EXPECT_EQ(dialog.Text(IDC_ENFORCED_NOTE), BuiltIn(40040));
            ExpectNoteInItsPlace(dialog);
        } else {
            EXPECT_EQ(dialog.Item(IDC_ENFORCED_NOTE), nullptr);
        }
        ChangeWhatIsEditable(dialog);
        // A fixed field is no more changeable once the program is switched on.
        EXPECT_EQ(dialog.Enabled(IDC_PROGRAM_EDIT), std::string(fixed.enforcedFile).find("ExtPrgPath") == std::string::npos);
        dialog.Click(IDC_OK);
    }));

    EXPECT_TRUE(BoxesWithText(ParametersLockedText).empty()) << "the command line fixed nothing";
    EXPECT_EQ(Stored(DestinationKey(1)), "C:\\StoredDestination");
    ExpectStoredExcept(fixed.keptKeys, storedBefore);
    if (!fixed.listEditable) {
        EXPECT_EQ(StateOf(DestinationKey(2)), ConfigFile::State::NeverStored);
    }
    EXPECT_EQ(ReadFile(host.Enforced().Path()), fixed.enforcedFile);
}

INSTANTIATE_TEST_SUITE_P(EachKey, OptionsEnforcedTest, ::testing::ValuesIn(enforcedCases),
                         [](const ::testing::TestParamInfo<EnforcedCase>& info) { return std::string(info.param.name); });

using OptionsEnforcedDestinations = OptionsFixedTest;

// The list is read again each time the dialog opens, and whether it is fixed with it.
TEST_F(OptionsEnforcedDestinations, AreSeenFixedWhenTheDialogOpensAfterTheAdministratorFixedThem) {
    StoreSettings();
    StartPlugin();
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_TRUE(dialog.Enabled(IDC_ADD));
        EXPECT_EQ(dialog.Item(IDC_ENFORCED_NOTE), nullptr);
        dialog.Click(IDC_CANCEL);
    }));
    WriteFile(host.Enforced().Path(), "[KeePass]\r\nQuillvane.Destination.1=C:\\AdminDestination\r\n");
    ASSERT_TRUE(OpenOptions([](DialogControls& dialog) {
        EXPECT_EQ(dialog.Rows(), std::vector<std::string>{"C:\\AdminDestination"});
        EXPECT_FALSE(dialog.Enabled(IDC_ADD));
        EXPECT_FALSE(dialog.Enabled(IDC_REMOVE));
        EXPECT_NE(dialog.Item(IDC_ENFORCED_NOTE), nullptr);
        dialog.Click(IDC_OK);
    }));
    EXPECT_EQ(Stored(DestinationKey(1)), "C:\\StoredDestination");
}
