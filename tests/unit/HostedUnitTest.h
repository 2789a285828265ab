// SPDX-License-Identifier: GPL-2.0-or-later
// A test of the plug-in's code linked straight in, against the test host.
// The settings record and the host context are static: each test starts from
// their initial values, with this test's host and its own settings file;
// boxes are answered by the recorder.  The teardown checks that every host object was released.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/TestHost.h"

class HostedUnitTest : public ::testing::Test {
protected:
    HostedUnitTest() : host(TestIniPath(), {}) { host.Config().Clear(); }

    void SetUp() override {
        GetSettings() = SettingsRecord{};
        HostContext& context = GetHostContext();
        const char* caption = context.caption;
        context = HostContext{};
        context.caption = caption;
        context.moduleHandle = GetModuleHandleA(nullptr);
        context.hostApi = &host;
        boxes = std::make_unique<MessageBoxRecorder>(GetModuleHandleA(nullptr));
        ASSERT_TRUE(boxes->Installed());
    }

    void TearDown() override {
        GetHostContext().hostApi = nullptr;
        boxes.reset();
        host.Config().Clear();
        EXPECT_EQ(host.LiveObjects(), 0) << "host objects the code under test did not release";
    }

    static std::string TempDirectory() {
        char temp[MAX_PATH];
        DWORD length = GetTempPathA(MAX_PATH, temp);
        return std::string(temp, length - 1);
    }

    TestHost host;
    std::unique_ptr<MessageBoxRecorder> boxes;

private:
    // A settings file of this test's own in the temporary folder.
    static std::string TestIniPath() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qv-unit-") + info->test_suite_name() + "-" + info->name() + ".ini";
        for (char& c : name)
            if (c == '/') c = '_';
        return TempDirectory() + "\\" + name;
    }
};
