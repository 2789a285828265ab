// SPDX-License-Identifier: GPL-2.0-or-later
// Keys an administrator fixed in KeePass.enforced.ini: the test host's store
// gives them as KeePass does, the menu shows their switches greyed and keeps
// them, and a backup runs with the fixed values.
#include <windows.h>

#include <string>
#include <vector>

#include "host/HostRef.h"
#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/OptionsDialogDriver.h"
#include "tests/e2e/PluginTest.h"
#include "res/OptionsDialogRes.h"

namespace {

using State = ConfigFile::State;

const char EnforcedFileText[] =
    "[KeePass]\r\n"
    "quillvane.keepxbackups=2\r\n"
    "Quillvane.ShowWindow=True\r\n"
    "Quillvane.PrefixOnSave=\r\n"
    "[Settings]\r\n"
    "Quillvane.ExtPrgPath=C:\\other.exe\r\n";

// The host's store, without the plug-in: as KeePass's own would answer it.
class EnforcedStore : public PluginTest {
protected:
    EnforcedStore() {
        host.Config().SetText("Quillvane.KeepXBackups", "5");
        host.Config().SetText("Quillvane.ShowWindow", "False");
        host.Config().SetText("Quillvane.PrefixOnSave", "user_save_");
        host.Config().SetText("Quillvane.ExtPrgPath", "C:\\user.exe");
        WriteFile(host.Enforced().Path(), EnforcedFileText);
    }

    HostRef<IKpConfigStore> Open(const GUID& clsid) {
        void* object = nullptr;
        EXPECT_EQ(host.CreateInstance(clsid, IID_IKpConfigStore, &object), S_OK);
        return HostRef<IKpConfigStore>(static_cast<IKpConfigStore*>(object));
    }

    static std::string Text(IKpConfigStore& store, const char* key) {
        char buffer[IKpConfigStore::BufferSize];
        store.GetString(key, buffer);
        return buffer;
    }

    // Reads as a fresh reader gives them, after whatever was written; the
    // program path is not fixed there.
    void ExpectEnforcedReads(const std::string& programPath) {
        HostRef<IKpConfigStore> reader = Open(CLSID_KpConfigRead);
        ASSERT_TRUE(reader);
        EXPECT_EQ(Text(*reader.Get(), "Quillvane.KeepXBackups"), "2");
        EXPECT_EQ(reader->GetBool("Quillvane.ShowWindow", FALSE), TRUE);
        EXPECT_EQ(Text(*reader.Get(), "Quillvane.PrefixOnSave"), "") << "held with no value, it still wins";
        EXPECT_EQ(Text(*reader.Get(), "Quillvane.ExtPrgPath"), programPath) << "only section [KeePass] counts";
    }
};

}  // namespace

TEST_F(EnforcedStore, KeyHeldThereWinsOnEveryReadInAnyLetterCase) {
    ExpectEnforcedReads("C:\\user.exe");
}

TEST_F(EnforcedStore, WriteOfAFixedKeyIsReportedDoneAndHasNoEffect) {
    {
        HostRef<IKpConfigStore> writer = Open(CLSID_KpConfigWrite);
        ASSERT_TRUE(writer);
        EXPECT_TRUE(writer->SetString("Quillvane.KeepXBackups", "9"));
        EXPECT_TRUE(writer->SetBool("Quillvane.ShowWindow", FALSE));
        EXPECT_TRUE(writer->SetString("Quillvane.PrefixOnSave", nullptr));
        EXPECT_TRUE(writer->SetString("Quillvane.ExtPrgPath", "C:\\new.exe"));
    }
    ExpectEnforcedReads("C:\\new.exe");
    // Written where KeePass writes, only shadowed; the enforced file is never written.
    EXPECT_EQ(host.Config().Text("Quillvane.KeepXBackups"), "9");
    EXPECT_EQ(host.Config().Text("Quillvane.ShowWindow"), "False");
    EXPECT_EQ(host.Config().StateOf("Quillvane.PrefixOnSave"), State::NeverStored);
    EXPECT_EQ(ReadFile(host.Enforced().Path()), EnforcedFileText);
}

namespace {

struct FixedSwitchCase {
    const char* name;
    DWORD entry;
    const char* key;
    const char* enforced;
    const char* stored;
    DWORD shown;  // the switch's state
    DWORD otherEntry;
    const char* otherKey;
};

const FixedSwitchCase fixedSwitchCases[] = {
    {"OnSave", EntryBackupOnSave, "Quillvane.BackupOnSave", "False", "True", 0, EntryBackupOnOpen,
     "Quillvane.BackupOnOpen"},
    {"OnOpen", EntryBackupOnOpen, "Quillvane.BackupOnOpen", "True", "False", 1, EntryBackupOnSave,
     "Quillvane.BackupOnSave"},
};

class FixedMenuSwitch : public PluginTest, public ::testing::WithParamInterface<FixedSwitchCase> {};

}  // namespace

TEST_P(FixedMenuSwitch, IsGreyedAndChoosingItChangesNothingWhileTheOtherWorks) {
    const FixedSwitchCase& fixed = GetParam();
    host.Config().SetText(fixed.key, fixed.stored);
    host.Config().SetText("Quillvane.BackupsEnabled", "True");
    WriteFile(host.Enforced().Path(), std::string("[KeePass]\r\n") + fixed.key + "=" + fixed.enforced + "\r\n");
    StartPlugin();
    EXPECT_EQ(MenuEntry(fixed.entry).state, fixed.shown) << "the switch shows the fixed value";
    EXPECT_EQ(MenuEntry(fixed.entry).flags, static_cast<DWORD>(MenuCheckBox | MenuGreyed));
    EXPECT_EQ(MenuEntry(fixed.otherEntry).flags, static_cast<DWORD>(MenuCheckBox));

    loader.ChooseMenuEntry(fixed.entry);
    EXPECT_EQ(MenuEntry(fixed.entry).state, fixed.shown);
    EXPECT_EQ(host.Config().Text(fixed.key), fixed.stored);
    EXPECT_EQ(host.Config().Text("Quillvane.BackupsEnabled"), "True");
    EXPECT_TRUE(host.StatusTexts().empty());
    EXPECT_TRUE(Boxes().empty());

    DWORD other = MenuEntry(fixed.otherEntry).state;
    loader.ChooseMenuEntry(fixed.otherEntry);
    EXPECT_EQ(MenuEntry(fixed.otherEntry).state, other ^ 1);
    EXPECT_EQ(host.Config().Text(fixed.otherKey), other ? "False" : "True");
}

INSTANTIATE_TEST_SUITE_P(Switches, FixedMenuSwitch, ::testing::ValuesIn(fixedSwitchCases),
                         [](const ::testing::TestParamInfo<FixedSwitchCase>& info) { return std::string(info.param.name); });

using EnforcedSwitch = PluginTest;

// Read with the settings, at each initialisation and only then.
TEST_F(EnforcedSwitch, IsFixedAndFreedAgainAsTheSettingsAreLoadedAgain) {
    StartPlugin();
    ASSERT_EQ(MenuEntry(EntryBackupOnSave).flags, static_cast<DWORD>(MenuCheckBox));
    WriteFile(host.Enforced().Path(), "[KeePass]\r\nQuillvane.BackupOnSave=False\r\n");
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).flags, static_cast<DWORD>(MenuCheckBox));
    loader.Send(MsgInitialise);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).flags, static_cast<DWORD>(MenuCheckBox | MenuGreyed));
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    ASSERT_TRUE(DeleteFileA(host.Enforced().Path().c_str()));
    loader.Send(MsgInitialise);
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).flags, static_cast<DWORD>(MenuCheckBox));
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
}

using EnforcedBackup = BackupFixture;

// The fixed keep count, prefix and destination, also after the options dialog's OK.
TEST_F(EnforcedBackup, RunsWithTheValuesTheAdministratorFixed) {
    Store("Quillvane.KeepXBackups", "5");
    Store("Quillvane.PrefixOnSave", "User_");
    StoreDestination(1, InTestDir("UserCopies"));
    MakeDirectory(InTestDir("UserCopies"));
    MakeDirectory(InTestDir("AdminCopies"));
    WriteFile(host.Enforced().Path(), "[KeePass]\r\nQuillvane.KeepXBackups=2\r\nQuillvane.PrefixOnSave=Admin_\r\n"
                                      "Quillvane.Destination.1=" + InTestDir("AdminCopies") + "\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    OptionsDialogDriver driver;
    ASSERT_TRUE(driver.Run(loader, [](DialogControls& dialog) { dialog.Click(IDC_OK); }));
    for (int save = 1; save <= 3; ++save) {
        WriteFile(databasePath, "save " + std::to_string(save));
        Save();
    }
    EXPECT_EQ(ReadFolder(InTestDir("AdminCopies")),
              (FolderContent{{"Admin_Passwords.kdb-0", "save 3"}, {"Admin_Passwords.kdb-1", "save 2"}}));
    EXPECT_TRUE(ReadFolder(InTestDir("UserCopies")).empty());
    EXPECT_EQ(host.Config().Text("Quillvane.KeepXBackups"), "5");
    EXPECT_EQ(host.Config().Text("Quillvane.PrefixOnSave"), "User_");
}
