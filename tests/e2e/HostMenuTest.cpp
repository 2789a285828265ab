// SPDX-License-Identifier: GPL-2.0-or-later
// The plug-in's menu table as the interactive test host shows it: a Win32
// menu built from the table's flags, states and texts.
#include <windows.h>

#include <string>
#include <vector>

#include "testhost/HostMenu.h"
#include "tests/e2e/PluginTest.h"

namespace {

// One line of a menu, nested submenus in braces: "*" checked, "~" greyed,
// "---" a separator, "#N" the command id.
std::string Describe(HMENU menu) {
    std::string description;
    // GetMenuItemCount gives -1 for a handle that is not a menu, so such a handle yields an empty
    // description instead of a failure.
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        char text[256] = "";
        // Built anew for each entry, because GetMenuItemInfoA overwrites cch with the length of
        // the text it found; a reused structure would pass that length as the next buffer size.
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = sizeof text;
        // TRUE asks by position, as separators and submenu titles need not have a command id that
        // tells them apart.
        GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &item);
        if (!description.empty()) description += " | ";
        // The check comes before the marks, so a greyed separator still reads "---", without "~"
        // or an id.
        if (item.fType & MFT_SEPARATOR) {
            description += "---";
            continue;
        }
        if (item.fState & MFS_CHECKED) description += "*";
        if (item.fState & MFS_GRAYED) description += "~";
        description += text;
        // A submenu title shows its entries instead of its id, which is why no case below tests
        // the id of a title.
        if (item.hSubMenu)
            description += "{" + Describe(item.hSubMenu) + "}";
        else
            description += "#" + std::to_string(item.wID);
    }
    return description;
}

std::string DescribeTable(const std::vector<PluginMenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    AppendPluginEntries(menu, items.data(), static_cast<DWORD>(items.size()));
    // Must run before DestroyMenu, which also destroys the submenus that Describe walks through.
    std::string description = Describe(menu);
    DestroyMenu(menu);
    return description;
}

// One table and the exact string Describe must give for the menu built from it.
struct TableCase {
    const char* name;
    std::vector<PluginMenuItem> items;  // flags, state, icon, text, commandId, reserved
    const char* shown;
};

// In the flags, 4 opens a submenu and 8 ends the innermost open one. In "submenus nest", the first
// 8 ends Inner, so "b" lands in Outer, and the second ends Outer.
const TableCase tableCases[] = {
    {"plain entries in order", {{0, 0, 0, "A", 1, 0}, {0, 0, 0, "B", 2, 0}}, "A#1 | B#2"},
    {"a submenu takes the entries up to its end entry",
     {{4, 0, 0, "Sub", 1, 0}, {0, 0, 0, "A", 2, 0}, {8, 0, 0, "", 3, 0}, {0, 0, 0, "B", 4, 0}},
     "Sub{A#2} | B#4"},
    {"submenus nest",
     {{4, 0, 0, "Outer", 1, 0}, {4, 0, 0, "Inner", 2, 0}, {0, 0, 0, "a", 3, 0}, {8, 0, 0, "", 4, 0},
      {0, 0, 0, "b", 5, 0}, {8, 0, 0, "", 6, 0}},
     "Outer{Inner{a#3} | b#5}"},
    {"an end entry without a submenu leaves the menu as it is", {{8, 0, 0, "", 1, 0}, {0, 0, 0, "X", 2, 0}}, "X#2"},
    {"a check mark needs flag 1 and a state",
     {{1, 1, 0, "on", 1, 0}, {1, 0, 0, "off", 2, 0}, {0, 1, 0, "plain", 3, 0}},
     "*on#1 | off#2 | plain#3"},
    {"flag 2 greys an entry and a submenu title",
     {{2, 0, 0, "G", 1, 0}, {4 | 2, 0, 0, "S", 2, 0}, {0, 0, 0, "in", 3, 0}, {8, 0, 0, "", 4, 0}},
     "~G#1 | ~S{in#3}"},
    {"an empty or missing text makes a separator",
     {{0, 0, 0, "A", 1, 0}, {0, 0, 0, "", 2, 0}, {2, 0, 0, nullptr, 3, 0}, {0, 0, 0, "B", 4, 0}},
     "A#1 | --- | --- | B#4"},
};

class HostMenu : public PluginTest {
protected:
    std::string DescribePluginMenu() {
        // Copies the plug-in's table at each call, so a second call shows what the plug-in has
        // changed since the first.
        return DescribeTable(std::vector<PluginMenuItem>(loader.MenuItems(), loader.MenuItems() + loader.MenuItemCount()));
    }
    // Takes an index into the table, not a position in the menu: the title, separators and end
    // entry count too.
    std::string Id(DWORD entry) const { return "#" + std::to_string(loader.CommandIdOf(entry)); }
};

}  // namespace

TEST(HostMenuTable, EachFlagShowsAsTheHostShowsIt) {
    for (const TableCase& table : tableCases) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(DescribeTable(table.items), table.shown);
    }
}

TEST(HostMenuTable, ClearingRemovesEveryEntryAndSubmenu) {
    const std::vector<PluginMenuItem> items = {{4, 0, 0, "Sub", 1, 0}, {0, 0, 0, "A", 2, 0}, {8, 0, 0, "", 3, 0}};
    HMENU menu = CreatePopupMenu();
    AppendPluginEntries(menu, items.data(), static_cast<DWORD>(items.size()));
    // Fetched before the clearing, since an emptied menu no longer leads to its submenu. IsMenu
    // then tells a destroyed submenu from one merely detached.
    HMENU submenu = GetSubMenu(menu, 0);
    ASSERT_NE(submenu, nullptr);
    ClearMenu(menu);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_FALSE(IsMenu(submenu));
    DestroyMenu(menu);
}

TEST_F(HostMenu, PluginTableShowsOneSubmenuWithTheSwitchesAsLoaded) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    // The ids skip 2 and 6, the two separators, and 0, the title that holds the submenu.
    EXPECT_EQ(DescribePluginMenu(), "Quillvane plugin{~&Backup DB NOW!" + Id(1) + " | --- | *Automatically Backup DBs on &Save" +
                                        Id(3) + " | Automatically Backup DBs on &Open" + Id(4) +
                                        " | Set Backup D&estinations" + Id(5) + " | --- | &About Quillvane Plugin..." +
                                        Id(7) + "}");
}

TEST_F(HostMenu, MenuBuiltAgainShowsWhatThePluginChangedInPlace) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    host.SetDatabasePath(InTestDir("Vault.kdb"));
    loader.Send(MsgDatabaseOpened);
    loader.ChooseMenuEntry(3);
    loader.ChooseMenuEntry(4);
    std::string shown = DescribePluginMenu();
    // The brace directly before the text proves that the "~" shown after loading is gone; the next
    // two searches use "| " in the same way to pin down a missing or present "*".
    EXPECT_NE(shown.find("{&Backup DB NOW!" + Id(1)), std::string::npos) << shown;
    EXPECT_NE(shown.find("| Automatically Backup DBs on &Save" + Id(3)), std::string::npos) << shown;
    EXPECT_NE(shown.find("| *Automatically Backup DBs on &Open" + Id(4)), std::string::npos) << shown;
}

TEST_F(HostMenu, OnlyTheCommandIdsOfTheTableAreThePluginsCommands) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    // Covers the title, the separators and the end entry as well, not just the entries a user can
    // choose.
    for (DWORD entry = 0; entry < loader.MenuItemCount(); ++entry)
        EXPECT_TRUE(IsPluginCommand(loader.MenuItems(), loader.MenuItemCount(), loader.CommandIdOf(entry)));
    // Index 9 is the first past the table's entries 0 to 8, so its id tests the upper bound.
    EXPECT_FALSE(IsPluginCommand(loader.MenuItems(), loader.MenuItemCount(), loader.CommandIdOf(9)));
    EXPECT_FALSE(IsPluginCommand(loader.MenuItems(), loader.MenuItemCount(), 100));
}
