/*
 * Checks that settings fixed on the command line are shown in the options dialog and that its OK
 * leaves their stored values alone. A table holds one case without such a setting and six with a
 * single one, all run against the same stored settings. The shared script compares the controls
 * with the case, changes what it can and clicks OK. Each key must then hold the new value or,
 * where the command line fixed it, the old one. A last test switches the program on and off while
 * Show Window is fixed.
 */
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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

class OptionsLocksTest : public OptionsDialogTest, public ::testing::WithParamInterface<LockCase> {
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
};

}  // namespace

TEST_P(OptionsLocksTest, TheDialogShowsAndKeepsWhatTheCommandLineFixed) {
    const LockCase& lock = GetParam();
    StoreSettings();
    StartPlugin(lock.arguments);
    std::map<std::string, std::string> storedBefore;
    for (const auto& [key, value] : changedValues) storedBefore[key] = Stored(key);
    // It starts as true, so false later proves that the handler saw the box while its owner was
    // still hidden. The handler has to ask at that moment, as the dialog is gone once OpenOptions
    // returns.
    bool dialogVisibleAtBox = true;
    boxes->onBox = [&](const BoxRecord& box) {
        if (box.text == ParametersLockedText) dialogVisibleAtBox = IsWindowVisible(box.owner) != FALSE;
    };
    // Boxes recorded during the start are dropped, so the count below covers only this opening.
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
        // These controls stay enabled in all cases. With a fixed list the destinations can still
        // be looked at, though not changed.
        for (int alwaysOpen : {IDC_DESTINATION_EDIT, IDC_DESTINATION_BROWSE, IDC_DESTINATION_LIST, IDC_PREFIX_ON_OPEN,
                               IDC_PREFIX_ON_SAVE, IDC_OK, IDC_CANCEL})
            EXPECT_TRUE(dialog.Enabled(alwaysOpen)) << "control " << alwaysOpen;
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
    // This holds in the Destinations case too: the list showed the command line's folder, but OK
    // must not write it over the stored one.
    EXPECT_EQ(Stored(DestinationKey(1)), "C:\\StoredDestination");
    for (const auto& [key, value] : changedValues) {
        // In the KeepCount case, for example, the count must still be 3, neither the fixed 5 nor a
        // typed 8, while the other six keys take their new values.
        bool kept = std::find(lock.keptKeys.begin(), lock.keptKeys.end(), key) != lock.keptKeys.end();
        EXPECT_EQ(Stored(key), kept ? storedBefore[key] : value) << key;
    }
    if (!lock.listEditable) {
        // The comparison above only looks at the text of key 2. This asks in addition that the key
        // was not created at all, not even with an empty text.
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
