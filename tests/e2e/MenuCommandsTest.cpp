// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include "Version.h"
#include "plugin/QuillvaneImpl.h"
#include "testhost/DialogAnswerer.h"
#include "tests/e2e/PluginTest.h"

namespace {

using State = ConfigFile::State;

const char BackupOnSave[] = "Quillvane.BackupOnSave";
const char BackupOnOpen[] = "Quillvane.BackupOnOpen";
// The older key: choosing the save switch removes it, choosing the open switch leaves it as it is.
const char BackupsEnabled[] = "Quillvane.BackupsEnabled";
const char EnabledText[] = "Automatic DB backups enabled.";
const char DisabledText[] = "Automatic DB backups disabled.";

}  // namespace

class MenuCommands : public PluginTest {
protected:
    std::string Stored(const char* key) { return host.Config().Text(key); }
    State StateOf(const char* key) { return host.Config().StateOf(key); }
    // The text must end in the full key, such as "Could not store the setting:
    // Quillvane.BackupOnOpen", so a box about the other switch does not pass.
    void ExpectStoreFailureBox(const BoxRecord& box, const std::string& key) {
        EXPECT_EQ(box.text, "Could not store the setting: " + key);
        EXPECT_EQ(box.caption, "Quillvane Plugin");
        EXPECT_EQ(box.owner, host.GetMainWindowHandle());
        EXPECT_STREQ(IconName(box.Icon()), "error");
        EXPECT_STREQ(ButtonsName(box.Buttons()), "OK");
    }
};

TEST_F(MenuCommands, BackupOnSaveStoresEachNewStateAndClearsTheOlderKey) {
    host.Config().SetText(BackupsEnabled, "True");
    StartPlugin();
    // Fatal on purpose: the expectations below count their flips from the checked state.
    ASSERT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);

    loader.ChooseMenuEntry(EntryBackupOnSave);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    EXPECT_EQ(Stored(BackupOnSave), "False");
    EXPECT_EQ(StateOf(BackupsEnabled), State::NeverStored);
    EXPECT_EQ(host.StatusTexts(), std::vector<std::string>{DisabledText});

    // The first choice removed the older key, so it is put back by hand to show that a change to
    // "on" clears it as well.
    host.Config().SetText(BackupsEnabled, "False");
    loader.ChooseMenuEntry(EntryBackupOnSave);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
    EXPECT_EQ(Stored(BackupOnSave), "True");
    EXPECT_EQ(StateOf(BackupsEnabled), State::NeverStored);
    // Status texts accumulate over the whole test, so the list holds the texts of both choices in
    // order.
    EXPECT_EQ(host.StatusTexts(), (std::vector<std::string>{DisabledText, EnabledText}));
    EXPECT_TRUE(Boxes().empty());
}

// A destination from the command line also locks the save switch. The check mark goes from 1 to 0
// for the session, but no key is written and no status text or box appears.
TEST_F(MenuCommands, BackupOnSaveWithLockedDestinationsFlipsButStoresNothing) {
    StartPlugin({"-quillvane.dest:" + TestDir()});
    loader.ChooseMenuEntry(EntryBackupOnSave);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    EXPECT_EQ(StateOf(BackupOnSave), State::NeverStored);
    EXPECT_EQ(StateOf(BackupsEnabled), State::NeverStored);
    EXPECT_TRUE(host.StatusTexts().empty());
    EXPECT_TRUE(Boxes().empty());
}

// The two locks are independent: a prefix given for backups on open holds back the store of the
// open switch only.
TEST_F(MenuCommands, BackupOnSaveIsStoredWhenOnlyTheOpenPrefixIsLocked) {
    StartPlugin({"-quillvane.prfxo:O_"});
    loader.ChooseMenuEntry(EntryBackupOnSave);
    EXPECT_EQ(Stored(BackupOnSave), "False");
    EXPECT_EQ(host.StatusTexts(), std::vector<std::string>{DisabledText});
}

TEST_F(MenuCommands, BackupOnOpenStoresEachNewStateAndNothingElse) {
    // Present only so that the end of the test can show that the open switch does not touch it.
    host.Config().SetText(BackupsEnabled, "True");
    StartPlugin();
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    EXPECT_EQ(Stored(BackupOnOpen), "True");
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 0u);
    EXPECT_EQ(Stored(BackupOnOpen), "False");
    EXPECT_EQ(Stored(BackupsEnabled), "True");
    EXPECT_EQ(StateOf(BackupOnSave), State::NeverStored);
    EXPECT_TRUE(host.StatusTexts().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MenuCommands, BackupOnOpenWithLockedOpenPrefixFlipsButStoresNothing) {
    StartPlugin({"-quillvane.prfxo:O_"});
    // The prefix on the command line also turns the switch on at start. Without it the entry
    // starts at 0, so here the first choice leads to 0 and not to 1.
    ASSERT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 0u);
    EXPECT_EQ(StateOf(BackupOnOpen), State::NeverStored);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MenuCommands, BackupOnOpenIsStoredWhenOnlyTheDestinationsAreLocked) {
    StartPlugin({"-quillvane.dest:" + TestDir()});
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(Stored(BackupOnOpen), "True");
}

TEST_F(MenuCommands, RefusedStoreOfBackupOnSaveIsReportedAndTheRestStillRuns) {
    host.Config().SetText(BackupsEnabled, "True");
    // The refusal covers this one key. Removing the older key can still succeed, which shows that
    // a failed store does not end the command early.
    host.Config().RefuseStoresOf(BackupOnSave);
    StartPlugin();
    loader.ChooseMenuEntry(EntryBackupOnSave);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    // Fatal, because the next line reads the first box and must not index an empty list.
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectStoreFailureBox(Boxes()[0], BackupOnSave);
    EXPECT_EQ(StateOf(BackupsEnabled), State::NeverStored);
    EXPECT_EQ(host.StatusTexts(), std::vector<std::string>{DisabledText});
}

TEST_F(MenuCommands, RefusedStoreOfBackupOnOpenIsReported) {
    host.Config().RefuseStoresOf(BackupOnOpen);
    StartPlugin();
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    // The switch takes effect for the session even though its new state could not be stored.
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectStoreFailureBox(Boxes()[0], BackupOnOpen);
}

struct StoredDuringBoxCase {
    const char* refused;     // the switch whose store fails, so its box shows
    MenuEntry chosen;
    MenuEntry chosenInBox;   // the other switch, stored while that box is up
    const char* storedInBox;
    // What the other switch flips to from its state at start: open goes from off to "True", save
    // from on to "False".
    const char* storedText;
};

// googletest finds this overload through the argument's type and prints the refused key where it
// would otherwise dump the bytes of the struct.
inline void PrintTo(const StoredDuringBoxCase& c, std::ostream* out) {
    *out << c.refused << " refused";
}

class StoredDuringBox : public MenuCommands, public ::testing::WithParamInterface<StoredDuringBoxCase> {};

// The host copies a writer's whole file back over its file when the writer is
// released: a writer still held while the failure box is up would undo what
// was stored in the meantime.
TEST_P(StoredDuringBox, WhatIsStoredWhileASwitchsFailureBoxIsUpIsKept) {
    const StoredDuringBoxCase& c = GetParam();
    host.Config().SetText(BackupsEnabled, "True");
    host.Config().RefuseStoresOf(c.refused);
    StartPlugin();
    // Runs while the failure box is still up, so the second command is nested inside the first.
    // The flag lives in the closure, hence the mutable lambda, and limits the nested choice to the
    // first box.
    boxes->onBox = [this, inBox = c.chosenInBox, once = false](const BoxRecord&) mutable {
        if (!once) loader.ChooseMenuEntry(inBox);
        once = true;
    };
    loader.ChooseMenuEntry(c.chosen);
    // Exactly one box also proves that the nested store went through without a failure of its own.
    ASSERT_EQ(Boxes().size(), 1u);
    ExpectStoreFailureBox(Boxes()[0], c.refused);
    EXPECT_EQ(Stored(c.storedInBox), c.storedText);
    EXPECT_EQ(StateOf(c.refused), State::NeverStored);
}

// Each switch is refused once while the other is stored, so both command paths have to let go of
// their writer before they show the box.
INSTANTIATE_TEST_SUITE_P(
    BothSwitches, StoredDuringBox,
    ::testing::Values(StoredDuringBoxCase{BackupOnSave, EntryBackupOnSave, EntryBackupOnOpen, BackupOnOpen, "True"},
                      StoredDuringBoxCase{BackupOnOpen, EntryBackupOnOpen, EntryBackupOnSave, BackupOnSave, "False"}));

// Without a store to write, the switch still flips and the user learns that it was not kept.
TEST_F(MenuCommands, WithoutStoreToWriteEachSwitchReportsTheFailedStore) {
    // RefuseStoresOf blocks a single key; refusing the writer's class makes the stores of both
    // switches fail.
    host.RefuseClass(CLSID_KpConfigWrite);
    StartPlugin();
    loader.ChooseMenuEntry(EntryBackupOnSave);
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
    ASSERT_EQ(Boxes().size(), 2u);
    ExpectStoreFailureBox(Boxes()[0], BackupOnSave);
    ExpectStoreFailureBox(Boxes()[1], BackupOnOpen);
    // Two choices but one text, since only the save switch reports to the status bar.
    EXPECT_EQ(host.StatusTexts(), std::vector<std::string>{DisabledText});
    EXPECT_FALSE(FileExists(host.Config().Path()));
}

// The parameter is the raw command id as the host would send it, not an entry number.
class CommandOfNoAction : public MenuCommands, public ::testing::WithParamInterface<DWORD> {};

TEST_P(CommandOfNoAction, ChangesNothing) {
    // The options command sets DBDIR, so a marker that survives shows that it did not run.
    SetEnvironmentVariableA("DBDIR", "untouched");
    host.SetDatabasePath(InTestDir("db.kdb"));
    StartPlugin();
    // The entries are copied because MenuItems returns a pointer to the table; a pointer kept from
    // before the command could show the values from after it.
    std::vector<PluginMenuItem> before(loader.MenuItems(), loader.MenuItems() + loader.MenuItemCount());
    // Sent directly, because some of the ids belong to no entry that could be chosen.
    loader.Send(MsgMenuCommand, GetParam());
    std::vector<PluginMenuItem> after(loader.MenuItems(), loader.MenuItems() + loader.MenuItemCount());
    for (size_t entry = 0; entry < before.size(); ++entry) {
        EXPECT_EQ(after[entry].flags, before[entry].flags) << "entry " << entry;
        EXPECT_EQ(after[entry].state, before[entry].state) << "entry " << entry;
    }
    EXPECT_FALSE(FileExists(host.Config().Path()));
    EXPECT_TRUE(host.StatusTexts().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(EnvironmentValue("DBDIR"), "untouched");
    // The environment belongs to the whole test process: a null value removes the variable before
    // the next test.
    SetEnvironmentVariableA("DBDIR", nullptr);
}

// The title, the separators 2 and 6, the end entry, the first id past the nine entries (offset 9),
// and two numbers that do not build on FirstCommandId.
INSTANTIATE_TEST_SUITE_P(Ids, CommandOfNoAction,
                         ::testing::Values(PluginLoader::FirstCommandId + EntryTitle, PluginLoader::FirstCommandId + 2,
                                           PluginLoader::FirstCommandId + 6, PluginLoader::FirstCommandId + EntryEnd,
                                           PluginLoader::FirstCommandId + 9, DWORD{0}, DWORD{0x1234}));

TEST_F(MenuCommands, BackUpNowBacksUpTheOpenDatabaseWithAResultBoxEvenWithTheSaveSwitchOff) {
    WriteFile(InTestDir("db.kdb"), "database bytes");
    MakeDirectory(InTestDir("Backups"));
    host.Config().SetText("Quillvane.Destination.1", InTestDir("Backups"));
    host.Config().SetText("Quillvane.PrefixOnSave", "Now_");
    host.Config().SetText(BackupOnSave, "False");
    host.SetDatabasePath(InTestDir("db.kdb"));
    StartPlugin();
    loader.Send(MsgDatabaseOpened);
    // Makes sure the stored "False" was taken over, so the backup below can only come from the
    // command itself.
    ASSERT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    loader.ChooseMenuEntry(EntryBackupNow);
    // The name is made of the save prefix, the database's file name and a number: "Now_" +
    // "db.kdb" + "-0". The save prefix applies although nothing was saved.
    EXPECT_EQ(ReadFile(InTestDir("Backups\\Now_db.kdb-0")), "database bytes");
    // Settings number the destinations from 1 and the status text from 0, so
    // "Quillvane.Destination.1" is reported as "#0".
    EXPECT_EQ(host.StatusTexts(), (std::vector<std::string>{"Starting backup...", "DB backed up to destination #0.",
                                                            "Backup finished successfully."}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Backup finished successfully.");
}

TEST_F(MenuCommands, AboutEntryShowsTheAboutBox) {
    StartPlugin();
    loader.ChooseMenuEntry(EntryAbout);
    ASSERT_EQ(Boxes().size(), 1u);
    const BoxRecord& box = Boxes()[0];
    // QV_VERSION_TEXT has to be a string literal, as the compiler joins it with its neighbours.
    EXPECT_EQ(box.text, "Quillvane plugin v" QV_VERSION_TEXT " by the Quillvane developers.\n\n"
                        "This plugin will automatically back up the DB to specified directories.");
    EXPECT_EQ(box.caption, "Quillvane Plugin");
    EXPECT_EQ(box.owner, host.GetMainWindowHandle());
    EXPECT_STREQ(IconName(box.Icon()), "information");
    EXPECT_STREQ(ButtonsName(box.Buttons()), "OK");
}

TEST_F(MenuCommands, OptionsEntrySetsDbdirAndOpensTheDialog) {
    // A wrong value to start with, so that the check below proves the command overwrites DBDIR and
    // does not merely fill it when it is missing.
    SetEnvironmentVariableA("DBDIR", "stale");
    MakeDirectory(InTestDir("Data"));
    host.SetDatabasePath(InTestDir("Data\\db.kdb"));
    StartPlugin();
    {
        // Escape's IDCANCEL leaves the dialog open by design: press its Cancel button.
        DialogAnswerer answerer(1008);
        loader.ChooseMenuEntry(EntryOptions);
        EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Quillvane Options"});
    }
    // DBDIR gets the database's folder without the file name: "Data\db.kdb" in the test folder
    // gives "Data" there.
    EXPECT_EQ(EnvironmentValue("DBDIR"), InTestDir("Data"));
    SetEnvironmentVariableA("DBDIR", nullptr);
}
