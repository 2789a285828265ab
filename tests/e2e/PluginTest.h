// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh test host with the real Quillvane.dll loaded for each test, in a
// folder of its own that stands for the host's program directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"

class PluginTest : public ::testing::Test {
protected:
    PluginTest();
    ~PluginTest() override;
    void TearDown() override;

    // Loads the DLL and takes over its message boxes, without creating the
    // plug-in object, for tests that call the exports themselves.
    void LoadPlugin();
    // Loads the DLL with these host arguments and creates the plug-in object;
    // with `initialise`, also sends the host's initialisation message.
    void StartPlugin(std::vector<std::string> arguments = {}, bool initialise = true);
    // Shuts the plug-in down, checking that it released every host object.
    void StopPlugin();

    // The folder of this test: the host executable's directory.
    const std::string& TestDir() const { return testDir_; }
    std::string InTestDir(const std::string& name) const { return testDir_ + "\\" + name; }
    PluginMenuItem& MenuEntry(DWORD entry) { return loader.MenuItems()[entry]; }
    const std::vector<BoxRecord>& Boxes() const { return boxes->Boxes(); }

    TestHost host;
    PluginLoader loader;
    std::unique_ptr<MessageBoxRecorder> boxes;

private:
    std::string testDir_;
};

// File helpers for tests, on the real file system.
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
void MakeDirectory(const std::string& path);
void RemoveTree(const std::string& path);
// A variable of this process' environment, which the DLL shares; none when unset.
std::optional<std::string> EnvironmentValue(const char* name);
// The names in a directory (no "." or ".."), sorted.
std::vector<std::string> ListDirectory(const std::string& path);
