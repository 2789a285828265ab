// SPDX-License-Identifier: GPL-2.0-or-later
// What the real KeePass 1.x host checks and sends, and what the plug-in must
// do about it: the version gate, C-convention exports, the windows that own
// what messages 2 and 3 show, the header record of message 53, and the
// messages the host sends on its own (54, 63, 72).
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "plugin/QuillvaneImpl.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/HostProcess.h"
#include "testhost/PluginListWindow.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// The fixture DLLs are looked up beside the test executable, so the tests do not depend on the
// current directory.
std::string Fixture(const char* name) {
    return BesideExecutable("fixtures\\") + name;
}

// A top-level window that stands for the host's plug-in list.
class OwnWindow {
public:
    // The window is created without WS_VISIBLE: it never appears on screen but can still own
    // dialogs and boxes.
    OwnWindow()
        : window_(CreateWindowExA(0, "STATIC", "Plugins", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr)) {}
    ~OwnWindow() { DestroyWindow(window_); }
    // Copying is ruled out because each object destroys its window, and a copy would destroy the
    // same one twice.
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_;
};

// Row 0 of the plug-in list, column by column.
std::vector<std::string> FirstRow(HWND list) {
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column) {
        // The buffer starts empty, so a column the list does not fill gives an empty cell.
        char text[128] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // The row goes in wParam and the column in iSubItem. The list writes straight into text,
        // which works because its window belongs to this process.
        SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
        cells.emplace_back(text);
    }
    return cells;
}

}  // namespace

class HostContract : public PluginTest {
protected:
    // The window that owns the window that owns the latest box, read while both exist.
    HWND ownerOfBoxOwner = nullptr;
};

TEST_F(HostContract, TheVersionGateSkipsADllThatIsNoKeePassPlugin) {
    std::string dll = Fixture("NotAKeePassPlugin.dll");
    ASSERT_TRUE(FileExists(dll));
    EXPECT_FALSE(loader.Load(dll));
    // The message must quote the product name that was found, so that a user can see why the DLL
    // was skipped.
    EXPECT_NE(loader.Problem().find("ProductName is \"Quillvane\""), std::string::npos) << loader.Problem();
    EXPECT_EQ(loader.Module(), nullptr);
    // Windows itself is asked as well, since a null Module() alone would not show that the DLL
    // stayed out of the process.
    EXPECT_EQ(GetModuleHandleA("NotAKeePassPlugin.dll"), nullptr) << "the host loaded a DLL it skipped";
}

TEST_F(HostContract, QuillvaneDllPassesTheVersionGateWithItsNameVersionAndAuthor) {
    ASSERT_TRUE(loader.Load(PluginBesideExecutable())) << loader.Problem();
    const PluginVersionInfo& info = loader.VersionInfo();
    // The product name must match exactly: the previous test shows a DLL refused whose product
    // name is "Quillvane". The description only has to contain the plug-in's name.
    EXPECT_EQ(info.productName, "KeePass Plugin");
    EXPECT_EQ(info.fileVersion, QV_VERSION_TEXT);
    EXPECT_NE(info.fileDescription.find("Quillvane"), std::string::npos) << info.fileDescription;
    EXPECT_FALSE(info.companyName.empty());
}

// An empty dll stands for the plug-in itself. The faults are listed in the order in which the test
// calls the exports.
struct ConventionCase {
    const char* dll;
    std::vector<std::string> faults;
};

class ExportConvention : public HostContract, public ::testing::WithParamInterface<ConventionCase> {};

// Each export called once through a __cdecl pointer, the stack pointer compared around the call.
TEST_P(ExportConvention, OnlyC_ConventionExportsLeaveTheHostsStackBalanced) {
    std::string dll = GetParam().dll[0] ? Fixture(GetParam().dll) : PluginBesideExecutable();
    ASSERT_TRUE(loader.Load(dll)) << loader.Problem();
    // An unknown interface id lets CreateInstance run and return without making an object, so
    // there is none to release before Shutdown().
    const GUID foreign = {0x1, 0x2, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}};
    IKpPlugin* object = nullptr;
    EXPECT_EQ(loader.InitializeLibrary(&host), S_OK);
    EXPECT_EQ(loader.CreateInstance(foreign, &object, &host), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(loader.ReleaseLibrary(&host), S_OK);
    // Both DLLs must return the same results above; only the recorded faults tell them apart. A
    // wrong convention can thus go unnoticed in the return values.
    EXPECT_EQ(loader.ContractFaults(), GetParam().faults);
    loader.Shutdown();
}

// A stdcall function removes its own arguments, four bytes each in a 32-bit process: one pointer
// makes 4, and the three arguments of KpCreateInstance make 12.
INSTANTIATE_TEST_SUITE_P(
    Dlls, ExportConvention,
    ::testing::Values(
        ConventionCase{"", {}},
        ConventionCase{"StdcallPlugin.dll",
                       {"KpInitializeLibrary popped 4 bytes of its own arguments: it is not a C-convention export",
                        "KpCreateInstance popped 12 bytes of its own arguments: it is not a C-convention export",
                        "KpReleaseLibrary popped 4 bytes of its own arguments: it is not a C-convention export"}}));

// line is a fragment that must occur somewhere in the host's output, not the whole output.
struct RefusedDllCase {
    const char* dll;
    const char* line;
};

class ScriptedHostWithFakeDll : public HostContract, public ::testing::WithParamInterface<RefusedDllCase> {};

// The scripted host beside a DLL of the wrong kind, under the plug-in's own file name.
TEST_P(ScriptedHostWithFakeDll, SaysWhatIsWrongAndFails) {
    // The host is copied into the test directory so that the DLL placed beside it, renamed to
    // Quillvane.dll, is the one it picks up.
    std::string hostCopy = InTestDir("QuillvaneHost.exe");
    ASSERT_TRUE(CopyFileA(BesideExecutable("QuillvaneHost.exe").c_str(), hostCopy.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(Fixture(GetParam().dll).c_str(), InTestDir("Quillvane.dll").c_str(), FALSE));
    HostProcess run(hostCopy, {"--settings", InTestDir("host.ini"), "about"});
    ASSERT_TRUE(run.Started());
    // The exit code and the complete output are available only once the process has ended; the
    // time limit keeps a hanging host from blocking the run.
    ASSERT_TRUE(run.WaitForExit(60000));
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_NE(run.Output().find(GetParam().line), std::string::npos) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Dlls, ScriptedHostWithFakeDll,
    ::testing::Values(RefusedDllCase{"NotAKeePassPlugin.dll", "is no KeePass plug-in"},
                      RefusedDllCase{"StdcallPlugin.dll", "KpCreateInstance popped 12 bytes"}));

TEST_F(HostContract, ThePluginListsWindowOwnsTheOptionsDialogAndTheAboutBox) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    OwnWindow list;
    {
        // The answerer must exist before the message is sent, because the dialog has to be closed
        // before Send() can return.
        DialogAnswerer answerer(DialogAnswer::Close);
        loader.Send(MsgShowConfiguration, reinterpret_cast<LPARAM>(list.Get()));
        EXPECT_EQ(answerer.Owners(), std::vector<HWND>{list.Get()});
    }
    loader.Send(MsgShowAbout, reinterpret_cast<LPARAM>(list.Get()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].owner, list.Get());
    EXPECT_EQ(Boxes()[0].text, BuiltIn(40015));
}

// The test host's own list of plug-ins, as KeePass's: its About button asks
// with the list's window, which then owns the box.
TEST_F(HostContract, PluginListShowsNameVersionAndAuthorAndItsAboutBoxIsOwnedByTheList) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    std::vector<std::string> row;
    HWND listWindow = nullptr;
    // The first answer presses the About button and the second closes the list, which lets
    // ShowPluginList return.
    DialogAnswerer answerer(std::vector<int>{PluginListAbout, IDCANCEL});
    // The row is read in this callback because the list's window is gone once ShowPluginList
    // returns.
    answerer.onDialog = [&](const std::string&) {
        listWindow = answerer.Dialogs().back();
        row = FirstRow(GetDlgItem(listWindow, PluginListId));
    };
    ShowPluginList(host.GetMainWindowHandle(), loader);
    // Only the list itself counts as a dialog here; the About box is recorded separately in
    // Boxes().
    EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Plugins"});
    EXPECT_EQ(row, (std::vector<std::string>{"Quillvane backup plugin for KeePass", QV_VERSION_TEXT,
                                             "The Quillvane developers"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].owner, listWindow);
    EXPECT_EQ(Boxes()[0].text, BuiltIn(40015));
}

TEST_F(HostContract, WithoutAWindowTheHostsMainWindowOwnsTheOptionsDialogAndTheAboutBox) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    {
        DialogAnswerer answerer(DialogAnswer::Close);
        // A zero parameter names no owner, so the plug-in must fall back on the main window it
        // gets from the host.
        loader.Send(MsgShowConfiguration, 0);
        EXPECT_EQ(answerer.Owners(), std::vector<HWND>{host.GetMainWindowHandle()});
    }
    loader.Send(MsgShowAbout, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].owner, host.GetMainWindowHandle());
}

TEST_F(HostContract, BoxesOfTheDialogStayOwnedByTheDialogWhateverOwnsIt) {
    // This argument makes the options dialog show a box of its own, text 40023, while it is open.
    ASSERT_NO_FATAL_FAILURE(StartPlugin({"-quillvane.cnt:3"}));
    OwnWindow list;
    // The owner is looked up while the box is being reported, because the dialog is destroyed by
    // the time Send() returns and GetWindow would then find nothing.
    boxes->onBox = [this](const BoxRecord& box) { ownerOfBoxOwner = GetWindow(box.owner, GW_OWNER); };
    DialogAnswerer answerer(DialogAnswer::Close);
    loader.Send(MsgShowConfiguration, reinterpret_cast<LPARAM>(list.Get()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, BuiltIn(40023));
    EXPECT_EQ(answerer.Owners(), std::vector<HWND>{list.Get()});
    // The expected chain has two steps: the box belongs to the dialog, and the dialog to the list.
    // This line rules out a box owned directly by the list, and the next one confirms the second
    // step.
    EXPECT_NE(Boxes()[0].owner, list.Get());
    EXPECT_EQ(ownerOfBoxOwner, list.Get()) << "the box is not owned by the dialog";
}

class HostContractBackup : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        StoreDestination(1, InTestDir("Backups"));
        MakeDirectories(InTestDir("Backups\\OpenedDBs"));
        // Backup on opening is switched on, and three generations are kept so that a second backup
        // does not push out the first.
        Store("Quillvane.BackupOnOpen", "True");
        Store("Quillvane.KeepXBackups", "3");
    }
    std::string OpenCopy(int generation) const {
        return InTestDir("Backups\\OpenedDBs\\Copy_of_Passwords.kdb-") + std::to_string(generation);
    }
};

// The header record is binary: a plug-in that read it as a path would fault on this page.
TEST_F(HostContractBackup, OpenedMessageBacksUpTheHostsPathAndNeverReadsTheHeaderRecord) {
    ASSERT_NO_FATAL_FAILURE(Start());
    void* unreadable = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(unreadable, nullptr);
    // The path is available from the host alone, since the message carries only the unreadable
    // page. A copy with the right content therefore proves where the path came from.
    host.SetDatabasePath(databasePath);
    loader.Send(MsgDatabaseOpened, reinterpret_cast<LPARAM>(unreadable));
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(unreadable, 0, MEM_RELEASE);
    EXPECT_EQ(ReadFile(OpenCopy(0)), "the database's bytes");
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, 0u);
}

TEST_F(HostContractBackup, LockingAndUnlockingTheWorkspaceBacksUpAgainOnUnlock) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Open();
    // Locking reaches the plug-in as an ordinary close and unlocking as an ordinary open. In
    // between, the entry for backing up now must be greyed, as no database is open.
    loader.Send(MsgDatabaseClosed, 0);
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, static_cast<DWORD>(MenuGreyed));
    loader.Send(MsgDatabaseOpened, host.HeaderRecord());
    EXPECT_EQ(MenuEntry(EntryBackupNow).flags, 0u);
    EXPECT_TRUE(FileExists(OpenCopy(0)));
    // A second generation exists only if the unlock made a backup of its own and kept the one from
    // Open().
    EXPECT_TRUE(FileExists(OpenCopy(1)));
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
}

// The host answers every store through a writing object with 63, sent from
// inside the plug-in's own Release of that object.
TEST_F(HostContractBackup, WriteNoticeInsideReleaseChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    loader.ChooseMenuEntry(EntryBackupOnSave);
    // One switch means one writing object and so one notice, which arrives while the plug-in is
    // still inside its own call.
    EXPECT_EQ(host.ConfigWrittenMessages(), 1);
    EXPECT_EQ(host.Config().Text("Quillvane.BackupOnSave"), "False");
    // The switch reports itself with a single status line; a plug-in that reacted to the notice
    // could add more.
    EXPECT_EQ(Events(), std::vector<std::string>{StatusEvent(BuiltIn(40028))});
    {
        DialogAnswerer answerer(DialogAnswer::PressDefaultButton);
        loader.Send(MsgShowConfiguration, 0);
    }
    // The count rises by just one although the dialog stores several settings, so they must all go
    // through the same writing object.
    EXPECT_EQ(host.ConfigWrittenMessages(), 2);
    EXPECT_EQ(host.Config().Text("Quillvane.Destination.1"), InTestDir("Backups"));
    EXPECT_EQ(host.Config().Text("Quillvane.KeepXBackups"), "3");
    // The switch turned off before the dialog must still be off and the other still on: neither
    // the notice nor the dialog may bring back older values.
    EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, 0u);
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 1u);
}

// Both switches start on; each round flips them, restarts and reads them back.
TEST_F(HostContractBackup, SwitchesAreStoredAsTrueAndFalseAndReadBackAfterARestart) {
    // The first round turns both switches off and the second turns them on again. The second works
    // only if the first restart read back "False", because choosing an entry flips the current
    // state.
    for (const std::string stored : {"False", "True"}) {
        SCOPED_TRACE("stored " + stored);
        ASSERT_NO_FATAL_FAILURE(Start());
        loader.ChooseMenuEntry(EntryBackupOnSave);
        loader.ChooseMenuEntry(EntryBackupOnOpen);
        EXPECT_EQ(host.Config().Text("Quillvane.BackupOnSave"), stored);
        EXPECT_EQ(host.Config().Text("Quillvane.BackupOnOpen"), stored);
        // The plug-in is stopped before the next start so that the new instance has to take its
        // state from the host's store, not from memory.
        StopPlugin();
        ASSERT_NO_FATAL_FAILURE(Start());
        DWORD expected = stored == "True" ? 1 : 0;
        EXPECT_EQ(MenuEntry(EntryBackupOnSave).state, expected);
        EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, expected);
        StopPlugin();
    }
}
