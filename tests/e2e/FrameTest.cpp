// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/PluginTest.h"

using Frame = PluginTest;

TEST_F(Frame, HostCreatesPluginAndReadsMenu) {
    StartPlugin();
    ASSERT_EQ(loader.MenuItemCount(), 9u);
    EXPECT_STREQ(MenuEntry(0).text, "Quillvane plugin");
}
