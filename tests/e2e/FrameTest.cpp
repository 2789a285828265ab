#include <gtest/gtest.h>

#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"

TEST(Frame, HostCreatesPluginAndReadsMenu) {
    TestHost host("C:\\qv-frame-test.ini", {});
    PluginLoader loader;
    ASSERT_TRUE(loader.Load(PluginBesideExecutable()));
    ASSERT_EQ(loader.Create(&host), S_OK);
    ASSERT_EQ(loader.MenuItemCount(), 9u);
    EXPECT_STREQ(loader.MenuItems()[0].text, "Quillvane plugin");
    loader.Shutdown();
    EXPECT_EQ(host.OutsideReferences(), 0u);
    EXPECT_EQ(host.LiveObjects(), 0);
}
