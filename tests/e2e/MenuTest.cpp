// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

struct ExpectedEntry {
    DWORD flags;
    DWORD state;
    DWORD icon;
    UINT textNumber;  // 0 for the shared empty text
};

// The menu as a new object shows it, before the settings set the switches.
const ExpectedEntry expectedMenu[9] = {
    {MenuSubmenuStart, 0, 0, 40029}, {MenuGreyed, 0, 36, 40030}, {0, 0, 0, 0},
    {MenuCheckBox, 0, 0, 40031},     {MenuCheckBox, 0, 0, 40032}, {0, 0, 5, 40033},
    {0, 0, 0, 0},                    {0, 0, 23, 40034},           {MenuSubmenuEnd, 0, 0, 0},
};

class Menu : public PluginTest {
protected:
    // With false as second argument the switches keep their first state: the save entry is 0 here,
    // while after a normal start it is checked.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlugin({}, false)); }
};

// One 32-bit field of an entry, read at the offset the host relies on.
DWORD RawField(const PluginMenuItem* table, DWORD entry, DWORD fieldIndex) {
    const BYTE* base = reinterpret_cast<const BYTE*>(table);
    DWORD value;
    // Field 1 of entry 3 lies at 24 * 3 + 4 * 1 = 76 bytes. Copying the bytes avoids reading them
    // through a pointer of another type.
    memcpy(&value, base + 24 * entry + 4 * fieldIndex, sizeof value);
    return value;
}

}  // namespace

TEST_F(Menu, NewObjectShowsNineEntriesWithTheirFlagsStatesIconsAndTexts) {
    ASSERT_EQ(loader.MenuItemCount(), 9u);
    for (DWORD entry = 0; entry < 9; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const ExpectedEntry& expected = expectedMenu[entry];
        EXPECT_EQ(MenuEntry(entry).flags, expected.flags);
        EXPECT_EQ(MenuEntry(entry).state, expected.state);
        EXPECT_EQ(MenuEntry(entry).icon, expected.icon);
        ASSERT_NE(MenuEntry(entry).text, nullptr);
        EXPECT_EQ(MenuEntry(entry).text, BuiltIn(expected.textNumber));
        EXPECT_EQ(MenuEntry(entry).reserved, 0u);
    }
}

TEST_F(Menu, EntriesLieTwentyFourBytesApartInTheFieldOrderOfTheContract) {
    const PluginMenuItem* table = loader.MenuItems();
    for (DWORD entry = 0; entry < 9; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const ExpectedEntry& expected = expectedMenu[entry];
        EXPECT_EQ(RawField(table, entry, 0), expected.flags);
        EXPECT_EQ(RawField(table, entry, 1), expected.state);
        EXPECT_EQ(RawField(table, entry, 2), expected.icon);
        // The text pointer fills one 32-bit field, so the table has this layout only in a 32-bit
        // process. The addresses are compared, not the characters.
        EXPECT_EQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(RawField(table, entry, 3))),
                  MenuEntry(entry).text);
        EXPECT_EQ(RawField(table, entry, 4), loader.CommandIdOf(entry));
        EXPECT_EQ(RawField(table, entry, 5), 0u);
    }
}

// EXPECT_EQ on two char pointers compares addresses, so equal but separate empty strings would
// fail here.
TEST_F(Menu, SeparatorsAndEndEntryShareOneEmptyText) {
    const char* shared = MenuEntry(2).text;
    EXPECT_STREQ(shared, "");
    EXPECT_EQ(MenuEntry(6).text, shared);
    EXPECT_EQ(MenuEntry(8).text, shared);
}
