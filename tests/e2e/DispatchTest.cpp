// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

constexpr DWORD BackUpNowEntry = 1;

// A snapshot of one menu entry. The text is compared by address, so an entry pointed at another
// string counts as changed even if the words are equal.
struct MenuView {
    DWORD flags, state, icon;
    const char* text;
    bool operator==(const MenuView& other) const {
        return flags == other.flags && state == other.state && icon == other.icon && text == other.text;
    }
};

class Dispatch : public PluginTest {
protected:
    void SetUp() override {
        // Leaves SetUp at once if the plug-in did not start.
        ASSERT_NO_FATAL_FAILURE(StartPlugin());
        databasePath = InTestDir("Vault.kdb");
        WriteFile(databasePath, "database bytes");
    }

    BOOL Send(DWORD code, LPARAM first = 0) { return loader.Send(code, first); }
    // Points into databasePath, so it holds only while that string is left unchanged.
    LPARAM DatabaseArgument() const { return reinterpret_cast<LPARAM>(databasePath.c_str()); }

    // Code 2 opens the modal options dialog: cancel it as soon as it shows.
    BOOL ShowConfiguration() {
        // Created before the send, which returns only after the dialog has been closed.
        DialogAnswerer answerer(DialogAnswer::Close);
        return Send(MsgShowConfiguration);
    }

    std::vector<MenuView> Menu() {
        std::vector<MenuView> view;
        for (DWORD entry = 0; entry < loader.MenuItemCount(); ++entry) {
            const PluginMenuItem& item = MenuEntry(entry);
            view.push_back({item.flags, item.state, item.icon, item.text});
        }
        return view;
    }

    std::string databasePath;
};

// When set is false, DBDIR must be missing altogether, not merely empty, and directory is not
// looked at.
struct DirectoryCase {
    std::string databasePath;
    bool set;
    std::string directory;
};

// Cuts the path to 40 characters so that the case with over 300 does not flood the test output.
void PrintTo(const DirectoryCase& c, std::ostream* out) {
    *out << "database " << ::testing::PrintToString(c.databasePath.substr(0, 40));
}

class DispatchDatabaseDirectory : public Dispatch, public ::testing::WithParamInterface<DirectoryCase> {};

// 303 characters, well beyond the 260 of MAX_PATH.
const std::string longDirectory = "C:\\" + std::string(300, 'd');

}  // namespace

TEST_F(Dispatch, EveryMessageCodeReturnsOneAndKeepsNineEntries) {
    // Mixes handled and unknown codes. The code for the options dialog is left out, because it
    // would block the loop, and is sent below with an answerer in place.
    const DWORD codes[] = {MsgInitialise, MsgDatabaseOpened, MsgDatabaseSaved, MsgDatabaseSavedAs, MsgBackupNow,
                           MsgShowAbout,  MsgDatabaseClosed, 0,                4,                  48,
                           50,            54,                57,               59,                 0xff000000,
                           0xff000002,    0xffffffff};
    host.SetDatabasePath(databasePath);
    for (DWORD code : codes) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_EQ(Send(code, DatabaseArgument()), TRUE);
        EXPECT_EQ(loader.MenuItemCount(), 9u);
    }
    EXPECT_EQ(ShowConfiguration(), TRUE);
    for (DWORD entry = 0; entry < 9; ++entry) {
        // A new answerer for each entry, as choosing an entry may open a modal dialog that would
        // otherwise hang the test.
        DialogAnswerer answerer(DialogAnswer::Close);
        EXPECT_EQ(loader.ChooseMenuEntry(entry), TRUE) << "menu entry " << entry;
    }
    EXPECT_EQ(Send(MsgMenuCommand, 0), TRUE);
    EXPECT_EQ(loader.MenuItemCount(), 9u);
}

TEST_F(Dispatch, UnknownCodesChangeNothing) {
    // A marker value: it would reveal a code that sets DBDIR as well as one that removes it.
    SetEnvironmentVariableA("DBDIR", "before");
    host.SetDatabasePath(databasePath);
    const DWORD unknownCodes[] = {0, 4, 48, 50, 54, 57, 59, 63, 72, 0xff000000, 0xff000002, 0xffffffff};
    // Everything is captured once before the loop, so a change made by one code is caught under
    // that code's trace. The directory already holds the database file, and a backup made there
    // would show as a further name.
    const std::vector<MenuView> menuBefore = Menu();
    const std::string settingsBefore = ReadFile(host.Config().Path());
    const std::vector<std::string> filesBefore = ListDirectory(TestDir());
    const size_t statusTextsBefore = host.StatusTexts().size();
    const size_t boxesBefore = Boxes().size();
    for (DWORD code : unknownCodes) {
        SCOPED_TRACE("code " + std::to_string(code));
        EXPECT_EQ(Send(code, DatabaseArgument()), TRUE);
        EXPECT_TRUE(Menu() == menuBefore);
        EXPECT_EQ(host.StatusTexts().size(), statusTextsBefore);
        EXPECT_EQ(Boxes().size(), boxesBefore);
        std::optional<std::string> dbdir = EnvironmentValue("DBDIR");
        // Asserted because the next line reads the value.
        ASSERT_TRUE(dbdir.has_value());
        EXPECT_EQ(*dbdir, "before");
        EXPECT_EQ(ReadFile(host.Config().Path()), settingsBefore);
        EXPECT_EQ(ListDirectory(TestDir()), filesBefore);
        // No host object may still be held once the message has been handled.
        EXPECT_EQ(host.LiveObjects(), 0);
    }
}

TEST_F(Dispatch, ClosingGreysAndOpeningEnablesBackUpNow) {
    // Greyed from the start, as no database is open yet. The host's path is then changed before
    // each message, so the plug-in finds the new state when it is told. Opening a second time
    // shows that closing is not final.
    EXPECT_EQ(MenuEntry(BackUpNowEntry).flags, DWORD{MenuGreyed});
    host.SetDatabasePath(databasePath);
    Send(MsgDatabaseOpened);
    EXPECT_EQ(MenuEntry(BackUpNowEntry).flags, 0u);
    host.SetDatabasePath("");
    Send(MsgDatabaseClosed);
    EXPECT_EQ(MenuEntry(BackUpNowEntry).flags, DWORD{MenuGreyed});
    host.SetDatabasePath(databasePath);
    Send(MsgDatabaseOpened);
    EXPECT_EQ(MenuEntry(BackUpNowEntry).flags, 0u);
    EXPECT_EQ(MenuEntry(BackUpNowEntry).icon, 36u);
    EXPECT_EQ(MenuEntry(BackUpNowEntry).text, BuiltIn(40030));
}

TEST_F(Dispatch, AboutBoxShowsTheAboutTextOwnedByTheMainWindow) {
    EXPECT_EQ(Send(MsgShowAbout), TRUE);
    ASSERT_EQ(Boxes().size(), 1u);
    const BoxRecord& box = Boxes()[0];
    EXPECT_EQ(box.text, BuiltIn(40015));
    EXPECT_EQ(box.caption, "Quillvane Plugin");
    EXPECT_EQ(box.Icon(), UINT{MB_ICONINFORMATION});
    EXPECT_EQ(box.Buttons(), UINT{MB_OK});
    EXPECT_EQ(box.owner, host.GetMainWindowHandle());
    EXPECT_NE(box.owner, nullptr);
    EXPECT_TRUE(host.StatusTexts().empty());
}

TEST_P(DispatchDatabaseDirectory, ShowingConfigurationSetsDbdirToTheDatabaseDirectory) {
    const DirectoryCase& c = GetParam();
    // A leftover value has to be overwritten, or removed when there is no database path, so doing
    // nothing fails in every case.
    SetEnvironmentVariableA("DBDIR", "stale");
    host.SetDatabasePath(c.databasePath);
    EXPECT_EQ(ShowConfiguration(), TRUE);
    std::optional<std::string> dbdir = EnvironmentValue("DBDIR");
    if (c.set) {
        ASSERT_TRUE(dbdir.has_value());
        EXPECT_EQ(*dbdir, c.directory);
    } else {
        // The value is read for the message only when the expectation fails, which is when there
        // is one.
        EXPECT_FALSE(dbdir.has_value()) << "DBDIR is " << *dbdir;
    }
}

// The directory is what stands before the last backslash, so C:\pw.kdb gives C: without a
// backslash, and a bare pw.kdb stays whole. An empty path removes the variable. The 303-character
// directory is cut to 259, which with the closing zero makes 260, the size of MAX_PATH.
INSTANTIATE_TEST_SUITE_P(DatabasePaths, DispatchDatabaseDirectory,
                         ::testing::Values(DirectoryCase{"C:\\Data\\Vault\\pw.kdb", true, "C:\\Data\\Vault"},
                                           DirectoryCase{"C:\\pw.kdb", true, "C:"},
                                           DirectoryCase{"\\\\server\\share\\pw.kdb", true, "\\\\server\\share"},
                                           DirectoryCase{"pw.kdb", true, "pw.kdb"},
                                           DirectoryCase{"", false, ""},
                                           DirectoryCase{longDirectory + "\\pw.kdb", true, longDirectory.substr(0, 259)}));
