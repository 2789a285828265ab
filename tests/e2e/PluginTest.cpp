// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/PluginTest.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

std::string FreshTestDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "qv-" + info->test_suite_name() + "-" + info->name();
    // Parameterised tests have slashes in their names, which Windows would take for folder
    // separators.
    std::replace(dir.begin(), dir.end(), '/', '_');
    // Clears what an aborted earlier run may have left under the same name.
    RemoveTree(dir);
    MakeDirectory(dir);
    return dir;
}

}  // namespace

PluginTest::PluginTest() : host("", {}), testDir_(FreshTestDir()) {
    // Set in the body because host is declared, and so constructed, before testDir_.
    host.Config() = ConfigFile(InTestDir("KeePass.ini"));
    host.SetExecutablePath(InTestDir("KeePass.exe"));
}

PluginTest::~PluginTest() {
    RemoveTree(testDir_);
}

void PluginTest::TearDown() {
    StopPlugin();
}

void PluginTest::LoadPlugin() {
    ASSERT_TRUE(loader.Load(PluginBesideExecutable())) << loader.Problem();
    boxes = std::make_unique<MessageBoxRecorder>(loader.Module());
    ASSERT_TRUE(boxes->Installed());
}

void PluginTest::StartPlugin(std::vector<std::string> arguments, bool initialise) {
    // The arguments must be in place before the plug-in is created and initialised.
    host.SetArguments(std::move(arguments));
    ASSERT_NO_FATAL_FAILURE(LoadPlugin());
    ASSERT_EQ(loader.Create(&host), S_OK);
    if (initialise) loader.Initialise();
}

void PluginTest::StopPlugin() {
    // A test that failed before loading has nothing to shut down or check.
    if (!loader.Module()) return;
    // Counted now, because the records go away with the recorder below.
    size_t boxesShown = boxes ? boxes->Boxes().size() : 0;
    // The hook patches the DLL's own import table: undo it before the unload.
    boxes.reset();
    loader.Shutdown();
    EXPECT_TRUE(loader.ContractFaults().empty()) << loader.ContractFaults().front();
    // Every box and dialog of the plug-in was announced to the host, and ended.
    EXPECT_GE(static_cast<size_t>(host.DialogsAnnounced()), boxesShown) << "boxes the host was not told of";
    EXPECT_EQ(host.DisplayedDialogs(), 0) << "dialogs announced and never ended";
    EXPECT_EQ(host.UnpairedDialogEnds(), 0) << "dialog ends without a start";
    EXPECT_EQ(host.LiveObjects(), 0) << "host objects the plug-in did not release";
    EXPECT_EQ(host.OutsideReferences(), 0u) << "host API references the plug-in kept";
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A missing file reads as empty text. Binary mode keeps line ends as they are.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

void MakeDirectory(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

// Works depth first, because Windows removes only empty directories. A missing path lists no
// names, so calling this on one does no harm.
void RemoveTree(const std::string& path) {
    for (const std::string& name : ListDirectory(path)) {
        std::string child = path + "\\" + name;
        DWORD attributes = GetFileAttributesA(child.c_str());
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(child);
        } else {
            // Windows refuses to delete a read-only file, so the attribute is cleared first.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(child.c_str());
        }
    }
    RemoveDirectoryA(path.c_str());
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Read as wide text and converted here: Wine's GetEnvironmentVariableA cuts
// values that hold double-byte characters.
std::optional<std::string> EnvironmentValue(const char* name) {
    wchar_t wideName[64];
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
    // Large enough for the longest value Windows allows, 32767 characters and the terminator.
    std::vector<wchar_t> wide(32768);
    // Length zero can mean empty or unset. Clearing the error first keeps an old code from making
    // an empty variable look unset.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wideName, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // The first call measures and the second converts. The length excludes the terminator, so none
    // ends up in the string.
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string value(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), &value[0], size, nullptr, nullptr);
    return value;
}
