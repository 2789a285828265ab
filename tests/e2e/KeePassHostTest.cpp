// SPDX-License-Identifier: GPL-2.0-or-later
// Where the test host does what KeePass's own code does around the plug-in,
// and what the plug-in must not rely on there: the configuration store's
// whole-file copies, the clean-up after a failed creation, the late prefix
// question, the exit sequence, -lock and a database opened over another.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

using State = ConfigFile::State;

// The calls from `first` on, up to the end.
std::vector<std::string> CallsFrom(const std::vector<std::string>& calls, const std::string& first) {
    auto start = std::find(calls.begin(), calls.end(), first);
    return std::vector<std::string>(start, calls.end());
}

size_t CountOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

const char PrefixQuestion[] = "GetProperty CommandLineArgPrefix";

}  // namespace

class KeePassConfiguration : public PluginTest {
protected:
    IKpConfigStore* NewStore(REFCLSID clsid) {
        void* object = nullptr;
        EXPECT_EQ(host.CreateInstance(clsid, IID_IKpConfigStore, &object), S_OK);
        return static_cast<IKpConfigStore*>(object);
    }
    std::string Read(IKpConfigStore* store, const char* key) {
        char buffer[IKpConfigStore::BufferSize];
        store->GetString(key, buffer);
        return buffer;
    }
};

// Every object reads the file as it was when the object was made; each
// writer puts its whole copy back when released, the last one winning.
TEST_F(KeePassConfiguration, ObjectsWorkOnCopiesAndTheWriterReleasedLastOverwritesTheOthers) {
    host.Config().SetText("Quillvane.Old", "old");
    IKpConfigStore* reader = NewStore(CLSID_KpConfigRead);
    IKpConfigStore* first = NewStore(CLSID_KpConfigWrite);
    IKpConfigStore* second = NewStore(CLSID_KpConfigWrite);
    EXPECT_TRUE(first->SetString("Quillvane.First", "1"));
    EXPECT_TRUE(second->SetString("Quillvane.Second", "2"));
    EXPECT_TRUE(second->SetString("Quillvane.Old", nullptr));
    EXPECT_EQ(host.Config().StateOf("Quillvane.First"), State::NeverStored) << "a write went past the copy";
    EXPECT_EQ(Read(first, "Quillvane.First"), "1");
    EXPECT_EQ(Read(first, "Quillvane.Second"), "");

    first->Release();
    EXPECT_EQ(host.ConfigWrittenMessages(), 1);
    EXPECT_EQ(host.Config().Text("Quillvane.First"), "1");
    EXPECT_EQ(Read(reader, "Quillvane.First"), "") << "a reader sees its own copy only";
    EXPECT_EQ(Read(reader, "Quillvane.Old"), "old");

    second->Release();
    EXPECT_EQ(host.ConfigWrittenMessages(), 2);
    EXPECT_EQ(host.Config().Text("Quillvane.Second"), "2");
    EXPECT_EQ(host.Config().StateOf("Quillvane.First"), State::NeverStored) << "the later copy did not overwrite";
    EXPECT_EQ(host.Config().StateOf("Quillvane.Old"), State::NeverStored) << "a null text must delete the key";

    reader->Release();
    EXPECT_EQ(host.ConfigWrittenMessages(), 2);
    EXPECT_EQ(host.LiveObjects(), 0);
}

TEST_F(KeePassConfiguration, WithoutASettingsFileWritesGoStraightToItAndNoNoticeFollows) {
    ASSERT_FALSE(FileExists(host.Config().Path()));
    IKpConfigStore* writer = NewStore(CLSID_KpConfigWrite);
    IKpConfigStore* reader = NewStore(CLSID_KpConfigRead);
    EXPECT_TRUE(writer->SetBool("Quillvane.Switch", TRUE));
    EXPECT_EQ(host.Config().Text("Quillvane.Switch"), "True");
    EXPECT_EQ(reader->GetBool("Quillvane.Switch", FALSE), TRUE);
    writer->Release();
    reader->Release();
    EXPECT_EQ(host.ConfigWrittenMessages(), 0);
}

// Each store the plug-in makes survives the others it makes right after,
// with the file there from the start, so that every writer works on a copy.
TEST_F(KeePassConfiguration, ThePluginsSuccessiveStoresAllReachTheFile) {
    host.Config().SetText("Quillvane.KeepXBackups", "4");
    StartPlugin();
    loader.ChooseMenuEntry(EntryBackupOnSave);
    loader.ChooseMenuEntry(EntryBackupOnOpen);
    EXPECT_EQ(host.Config().Text("Quillvane.BackupOnSave"), "False");
    EXPECT_EQ(host.Config().Text("Quillvane.BackupOnOpen"), "True");
    EXPECT_EQ(host.Config().Text("Quillvane.KeepXBackups"), "4");
    EXPECT_EQ(host.ConfigWrittenMessages(), 2);
}

class KeePassLoading : public PluginTest {};

// KeePass calls KpReleaseLibrary and frees the DLL right after a failed
// KpCreateInstance: the DLL must need no object for that.
TEST_F(KeePassLoading, AFailedCreationIsReleasedAtOnceAndLeavesNothingBehind) {
    host.RefuseHostApi(true);
    ASSERT_TRUE(loader.Load(PluginBesideExecutable())) << loader.Problem();
    EXPECT_EQ(loader.Create(&host), E_FAIL);
    EXPECT_EQ(host.PluginCalls(),
              (std::vector<std::string>{"KpInitializeLibrary", "KpCreateInstance", "KpReleaseLibrary", "FreeLibrary"}));
    EXPECT_EQ(loader.Module(), nullptr);
    EXPECT_EQ(GetModuleHandleA("Quillvane.dll"), nullptr) << "the DLL is still loaded";
    EXPECT_TRUE(loader.ContractFaults().empty());
    EXPECT_EQ(host.OutsideReferences(), 0u);
    EXPECT_EQ(host.LiveObjects(), 0);
    EXPECT_TRUE(host.StatusTexts().empty());

    // Loaded again, it starts as if for the first time.
    host.RefuseHostApi(false);
    host.ClearPluginCalls();
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_EQ(host.OutsideReferences(), 1u);
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, static_cast<DWORD>(MenuGreyed));
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 1u);
}

TEST_F(KeePassLoading, WithoutUnknownArgumentsTheHostNeverAsksForThePrefix) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin({"-lock"}));
    EXPECT_EQ(CountOf(host.PluginCalls(), PrefixQuestion), 0u);
    EXPECT_TRUE(loader.UnclaimedArguments().empty());
}

// Asked after 58 and 54, once for each argument the host does not know itself.
TEST_F(KeePassLoading, ThePrefixIsAskedAfterTheInitialisationOnceForEachUnknownArgument) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin({"-quillvane.cnt:3", "-LOCK", "/Quillvane.show:1", "-other:x"}));
    std::vector<std::string> afterInitialisation = CallsFrom(host.PluginCalls(), "OnMessage 54");
    ASSERT_FALSE(afterInitialisation.empty());
    EXPECT_EQ(CountOf(afterInitialisation, PrefixQuestion), 3u);
    EXPECT_EQ(CountOf(host.PluginCalls(), PrefixQuestion), 3u) << "asked before the initialisation";
    EXPECT_EQ(loader.UnclaimedArguments(), std::vector<std::string>{"-other:x"});
}

class KeePassHostBackup : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        StoreDestination(1, InTestDir("Backups"));
        Store("Quillvane.BackupOnOpen", "True");
        MakeDirectories(InTestDir("Backups\\OpenedDBs"));
        MakeDirectories(InTestDir("Backups\\SavedDBs"));
    }
    std::string OpenCopy(int generation, const std::string& database = "Passwords.kdb") const {
        return InTestDir("Backups\\OpenedDBs\\Copy_of_" + database + "-") + std::to_string(generation);
    }
};

// Options read at the initialisation: a host that never asks for the prefix
// (this one is not even told to) still has them in force.
TEST_F(KeePassHostBackup, CommandLineOptionsWorkWhenTheHostNeverAsksForThePrefix) {
    std::string elsewhere = InTestDir("Elsewhere");
    MakeDirectories(elsewhere + "\\Saved");
    host.SetArguments({"-quillvane.dest:" + elsewhere, "-quillvane.prfxs:Saved\\P_", "-quillvane.cnt:2"});
    ASSERT_NO_FATAL_FAILURE(LoadPlugin());
    ASSERT_EQ(loader.Create(&host), S_OK);
    loader.Send(MsgInitialise);
    loader.Send(MsgAfterInitialise);
    for (int save = 0; save < 3; ++save) Save();
    EXPECT_EQ(CountOf(host.PluginCalls(), PrefixQuestion), 0u);
    EXPECT_EQ(ListDirectory(elsewhere + "\\Saved"), (std::vector<std::string>{"P_Passwords.kdb-0", "P_Passwords.kdb-1"}));
    EXPECT_TRUE(ListDirectory(InTestDir("Backups\\SavedDBs")).empty());
}

// 8, 12, the database closed, the host's options saved (63), 72, UnloadLate,
// the one Release, KpReleaseLibrary, FreeLibrary; the plug-in writes nothing
// and shows nothing on the way out.
TEST_F(KeePassHostBackup, TheExitClosesTheDatabaseAndSavesTheOptionsBeforeTheRelease) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    std::string settings = ReadFile(host.Config().Path());
    host.ClearPluginCalls();
    host.ClearStatusTexts();
    StopPlugin();
    EXPECT_EQ(host.PluginCalls(),
              (std::vector<std::string>{"OnMessage 8", "OnMessage 12", "OnMessage 30", "OnMessage 7", "OnMessage 52",
                                        "OnMessage 63", "OnMessage 72", "GetProperty UnloadLate", "Release -> 0",
                                        "KpReleaseLibrary", "FreeLibrary"}));
    EXPECT_EQ(ReadFile(host.Config().Path()), settings);
    EXPECT_TRUE(host.StatusTexts().empty());
    EXPECT_STREQ(host.GetDatabasePath(), "");
}

TEST_F(KeePassHostBackup, WithoutADatabaseOrASettingsFileTheExitSendsNoCloseAndNoNotice) {
    host.Config().Clear();
    ASSERT_NO_FATAL_FAILURE(Start());
    host.ClearPluginCalls();
    StopPlugin();
    EXPECT_EQ(host.PluginCalls(), (std::vector<std::string>{"OnMessage 8", "OnMessage 12", "OnMessage 72",
                                                            "GetProperty UnloadLate", "Release -> 0",
                                                            "KpReleaseLibrary", "FreeLibrary"}));
}

// A database from a command line with -lock is the host's but not open: no
// 53, so no backup on open and back up now stays greyed, until the unlock.
TEST_F(KeePassHostBackup, ADatabaseOpenedLockedGetsItsOpenedMessageOnlyWhenUnlocked) {
    ASSERT_NO_FATAL_FAILURE(Start({"-lock"}));
    loader.OpenDatabase(databasePath, true);
    EXPECT_EQ(CountOf(host.PluginCalls(), "OnMessage 53"), 0u);
    EXPECT_FALSE(FileExists(OpenCopy(0)));
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, static_cast<DWORD>(MenuGreyed));
    EXPECT_TRUE(Events().empty());
    loader.UnlockWorkspace();
    EXPECT_EQ(ReadFile(OpenCopy(0)), "the database's bytes");
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, 0u);
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
}

// Opening over an open database: 30, 7 and 52 for the old one, then 25, 53
// and 26; the backup on open is of the new one, from the host's new path.
TEST_F(KeePassHostBackup, OpeningOverAnOpenDatabaseClosesItFirst) {
    std::string second = InTestDir("Second.kdb");
    WriteFile(second, "the second database");
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    host.ClearPluginCalls();
    loader.OpenDatabase(second);
    EXPECT_EQ(host.PluginCalls(), (std::vector<std::string>{"OnMessage 30", "OnMessage 7", "OnMessage 52",
                                                            "OnMessage 25", "OnMessage 53", "OnMessage 26"}));
    EXPECT_EQ(ReadFile(OpenCopy(0, "Second.kdb")), "the second database");
    EXPECT_EQ(ReadFile(OpenCopy(0)), "the database's bytes");
    EXPECT_FALSE(FileExists(OpenCopy(1)));
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, 0u);
}
