// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/PluginTest.h"

namespace {

using State = ConfigFile::State;

// Puts a key into one of the store's three states.
void Store(ConfigFile& config, const std::string& key, State state, const std::string& text = "") {
    // A key without a value is kept apart from a key that is absent, since both occur in a store.
    // `text` counts only for State::Text.
    switch (state) {
        case State::NeverStored: config.Erase(key); break;
        case State::NoValue: config.SetNoValue(key); break;
        case State::Text: config.SetText(key, text); break;
    }
}

}  // namespace

using Settings = PluginTest;

TEST_F(Settings, EmptyStoreTurnsBackupOnSaveOnAndBackupOnOpenOff) {
    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Settings, SwitchesStayOffUntilTheSettingsAreLoaded) {
    // The false holds back the initialisation, so the menu can be looked at before any setting is
    // loaded; the test then sends the message itself.
    StartPlugin({}, false);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    loader.Send(MsgInitialise);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
}

// A text field has meaning only when the state before it is State::Text; `expected` is the state
// of the menu entry.
struct SaveSwitchCase {
    State backupOnSave;
    std::string backupOnSaveText;
    State backupsEnabled;
    std::string backupsEnabledText;
    DWORD expected;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same one as SaveSwitchCase. Otherwise a failing case would be shown as raw bytes.
void PrintTo(const SaveSwitchCase& c, std::ostream* out) {
    auto name = [](State state, const std::string& text) {
        return state == State::NeverStored ? std::string("never stored")
               : state == State::NoValue  ? std::string("no value")
                                          : "\"" + text + "\"";
    };
    *out << "BackupOnSave " << name(c.backupOnSave, c.backupOnSaveText) << ", BackupsEnabled "
         << name(c.backupsEnabled, c.backupsEnabledText);
}

class BackupOnSaveSwitch : public PluginTest, public ::testing::WithParamInterface<SaveSwitchCase> {
protected:
    // Must run before StartPlugin, which reads the two keys.
    void StoreCase() {
        const SaveSwitchCase& c = GetParam();
        Store(host.Config(), "Quillvane.BackupOnSave", c.backupOnSave, c.backupOnSaveText);
        Store(host.Config(), "Quillvane.BackupsEnabled", c.backupsEnabled, c.backupsEnabledText);
    }
};

// A stored "Quillvane.BackupOnSave" decides alone; the older key only speaks without it.
TEST_P(BackupOnSaveSwitch, FollowsTheStore) {
    StoreCase();
    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, GetParam().expected);
}

// A text in the newer key wins: "False" beside an older "True" gives 0. Without a value the newer
// key counts as absent, so an older "False" gives 0. When neither key holds a text, the switch is
// on.
INSTANTIATE_TEST_SUITE_P(Keys, BackupOnSaveSwitch,
                         ::testing::Values(SaveSwitchCase{State::Text, "False", State::NeverStored, "", 0},
                                           SaveSwitchCase{State::Text, "False", State::Text, "True", 0},
                                           SaveSwitchCase{State::Text, "False", State::NoValue, "", 0},
                                           SaveSwitchCase{State::Text, "True", State::Text, "False", 1},
                                           SaveSwitchCase{State::NoValue, "", State::NeverStored, "", 1},
                                           SaveSwitchCase{State::NoValue, "", State::Text, "False", 0},
                                           SaveSwitchCase{State::NeverStored, "", State::Text, "False", 0},
                                           SaveSwitchCase{State::NeverStored, "", State::Text, "True", 1},
                                           SaveSwitchCase{State::NeverStored, "", State::NoValue, "", 1},
                                           SaveSwitchCase{State::NeverStored, "", State::NeverStored, "", 1}));

// A suite of its own, so that its test runs with its own cases only and not with those above.
class BackupOnSaveSwitchWithSavePrefix : public BackupOnSaveSwitch {};

// The save prefix on the command line keeps "Quillvane.BackupOnSave" unread.
TEST_P(BackupOnSaveSwitchWithSavePrefix, FollowsOnlyTheOlderKey) {
    StoreCase();
    StartPlugin({"-quillvane.prfxs:S_"});
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, GetParam().expected);
}

// In each of these cases the newer key would give the opposite result: "True" beside an older
// "False" is 1 without the prefix and 0 here. A plug-in that still read the newer key would fail
// all of them.
INSTANTIATE_TEST_SUITE_P(Keys, BackupOnSaveSwitchWithSavePrefix,
                         ::testing::Values(SaveSwitchCase{State::Text, "False", State::NeverStored, "", 1},
                                           SaveSwitchCase{State::Text, "False", State::NoValue, "", 1},
                                           SaveSwitchCase{State::Text, "True", State::Text, "False", 0},
                                           SaveSwitchCase{State::Text, "False", State::Text, "True", 1}));

TEST_F(Settings, WithSavePrefixAnOnSwitchIsNotReadAgain) {
    StartPlugin({"-quillvane.prfxs:S_"});
    ASSERT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
    // The older key is the one read under a save prefix, so a second reading would turn the switch
    // off. The switch must be on beforehand for the test to mean anything.
    host.Config().SetText("Quillvane.BackupsEnabled", "False");
    loader.Send(MsgInitialise);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
}

TEST_F(Settings, StoredBackupOnOpenTurnsItsSwitchOn) {
    host.Config().SetText("Quillvane.BackupOnOpen", "True");
    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
}

TEST_F(Settings, OpenPrefixOnTheCommandLineTurnsBackupOnOpenOnWhateverIsStored) {
    host.Config().SetText("Quillvane.BackupOnOpen", "False");
    StartPlugin({"-quillvane.prfxo:O_"});
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
}

TEST_F(Settings, SwitchesSetFromTheMenuSurviveARestartOfTheHost) {
    StartPlugin();
    // Each choice flips its switch away from the default, 1 to 0 for save and 0 to 1 for open, so
    // a restart that merely fell back on the defaults would be noticed.
    loader.ChooseMenuEntry(EntryBackupOnSave);
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    ASSERT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    ASSERT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    StopPlugin();

    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    // Switching back on checks that a later choice replaces the stored "off".
    loader.ChooseMenuEntry(EntryBackupOnSave);
    StopPlugin();

    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
}

TEST_F(Settings, KeePassDirIsTheHostsProgramDirectory) {
    // A null value removes the variable, so one inherited or left by an earlier test cannot
    // satisfy the check.
    SetEnvironmentVariableA("KEEPASSDIR", nullptr);
    StartPlugin();
    EXPECT_EQ(EnvironmentValue("KEEPASSDIR"), TestDir());
}

// Without a store to read, every setting keeps the default of the settings table.
TEST_F(Settings, WithoutStoreToReadTheSwitchesTakeTheirDefaults) {
    // Both stored values are the opposite of the defaults, so either one being read would show in
    // the menu. The class is refused before the start, when the store would be read.
    host.Config().SetText("Quillvane.BackupOnSave", "False");
    host.Config().SetText("Quillvane.BackupOnOpen", "True");
    host.RefuseClass(CLSID_KpConfigRead);
    StartPlugin();
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 0u);
    EXPECT_TRUE(Boxes().empty());
}
