// SPDX-License-Identifier: GPL-2.0-or-later
// KeePass 1.35 and later load the DLLs of their Plugins folder first, then
// those beside KeePass.exe, every copy found: the plug-in works from either
// place, takes %KEEPASSDIR% and its language file from the program folder,
// and a second copy of it loaded in the same process stays out.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Version.h"
#include "testhost/HostProcess.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const char TwiceNotice[] = "Quillvane is installed more than once";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool HasLine(const std::string& output, const std::string& line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace

class InstalledTwice : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        MakeDirectory(InTestDir("Plugins"));
        ASSERT_TRUE(CopyFileA(PluginBesideExecutable().c_str(), inPlugins.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(PluginBesideExecutable().c_str(), besideKeePass.c_str(), FALSE));
        Store("Quillvane.KeepXBackups", "5");
        StoreDestination(1, InTestDir("First"));
        StoreDestination(2, InTestDir("Second"));
        // The hooks patch each copy's import table: undone before the host frees the copy.
        loader.beforeUnload = [this](HMODULE module) {
            if (boxes) boxes->Unwatch(module);
        };
    }

    // Loads what the program folder holds, every box of every copy recorded.
    void LoadProgramFolder() {
        ASSERT_EQ(loader.LoadProgramFolder(TestDir()), 2u) << loader.Problem();
        boxes = std::make_unique<MessageBoxRecorder>(loader.Module());
        ASSERT_TRUE(boxes->Watch(loader.Plugins()[1].module));
    }

    // Loads one copy alone, as the only plug-in of its host.
    HRESULT StartCopy(const std::string& dll) {
        EXPECT_TRUE(loader.Load(dll)) << loader.Problem();
        boxes = std::make_unique<MessageBoxRecorder>(loader.Module());
        HRESULT result = loader.Create(&host);
        if (result == S_OK) loader.Initialise();
        return result;
    }

    // The boxes that told of more than one copy.
    std::vector<BoxRecord> Notices() const {
        std::vector<BoxRecord> notices;
        for (const BoxRecord& box : Boxes())
            if (box.text.rfind(TwiceNotice, 0) == 0) notices.push_back(box);
        return notices;
    }

    const std::string inPlugins = InTestDir("Plugins\\Quillvane.dll");
    const std::string besideKeePass = InTestDir("Quillvane.dll");
};

TEST_F(InstalledTwice, TheSecondCopyStaysOutSoOneSaveMakesOneCopyPerDestinationAndTheUserIsToldOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadProgramFolder());
    EXPECT_EQ(loader.Plugins()[0].path, inPlugins) << "the Plugins folder comes first";
    EXPECT_EQ(loader.Plugins()[1].path, besideKeePass);
    EXPECT_EQ(loader.Create(&host), E_FAIL);
    ASSERT_EQ(loader.Plugins().size(), 1u);
    EXPECT_EQ(loader.Plugins()[0].path, inPlugins);
    EXPECT_EQ(host.PluginCalls(), (std::vector<std::string>{"KpInitializeLibrary", "KpCreateInstance",
                                                            "KpInitializeLibrary", "KpCreateInstance",
                                                            "KpReleaseLibrary", "FreeLibrary"}));
    EXPECT_EQ(host.OutsideReferences(), 1u) << "the copy that stayed out kept a reference to the host";
    EXPECT_TRUE(Boxes().empty()) << "told before the host's window is ready: " << Boxes().front().text;

    loader.Initialise();
    ASSERT_EQ(Boxes().size(), 1u);
    ASSERT_EQ(Notices().size(), 1u) << Boxes()[0].text;
    const BoxRecord notice = Notices()[0];
    EXPECT_EQ(notice.Icon(), static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(notice.owner, host.GetMainWindowHandle());
    EXPECT_EQ(notice.caption, "Quillvane Plugin");
    size_t used = notice.text.find("In use:\n" + inPlugins + "\n");
    size_t ignored = notice.text.find("Ignored:\n" + besideKeePass + "\n");
    EXPECT_NE(used, std::string::npos) << notice.text;
    EXPECT_NE(ignored, std::string::npos) << notice.text;

    WriteFile(databasePath, "save 1");
    Save();
    WriteFile(databasePath, "save 2");
    Save();
    for (const char* destination : {"First", "Second"}) {
        EXPECT_EQ(ReadFolder(InTestDir(destination) + "\\SavedDBs"),
                  (FolderContent{{"Backup_of_Passwords.kdb-0", "save 2"}, {"Backup_of_Passwords.kdb-1", "save 1"}}))
            << destination;
    }
    loader.Send(MsgInitialise);
    EXPECT_EQ(Notices().size(), 1u) << "told a second time";
}

// The mark goes when the copy holding it is unloaded, also after its
// creation failed: the other copy, loaded alone later, runs and tells nothing.
TEST_F(InstalledTwice, OnceTheCopyInUseIsUnloadedTheOtherCopyRunsAlone) {
    host.RefuseHostApi(true);
    EXPECT_EQ(StartCopy(inPlugins), E_FAIL);
    host.RefuseHostApi(false);
    boxes.reset();
    ASSERT_EQ(StartCopy(besideKeePass), S_OK);
    StopPlugin();

    ASSERT_NO_FATAL_FAILURE(LoadProgramFolder());
    EXPECT_EQ(loader.Create(&host), E_FAIL);
    loader.Initialise();
    EXPECT_EQ(Notices().size(), 1u);
    StopPlugin();

    host.ClearPluginCalls();
    ASSERT_EQ(StartCopy(besideKeePass), S_OK);
    EXPECT_TRUE(Notices().empty()) << Notices().front().text;
    WriteFile(databasePath, "alone");
    Save();
    EXPECT_EQ(ReadFile(InTestDir("First\\SavedDBs\\Backup_of_Passwords.kdb-0")), "alone");
}

// The plug-in's mark, as the section it is: named by the process id, the
// path of the copy in use at its start.  Made here by someone else.
class ForeignMark {
public:
    explicit ForeignMark(const std::string& used) {
        std::string name = "Local\\Quillvane.CopyInUse." + std::to_string(GetCurrentProcessId());
        section_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
        void* view = section_ ? MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        if (view) {
            memcpy(view, used.c_str(), used.size() + 1);
            UnmapViewOfFile(view);
        }
        made_ = view != nullptr;
    }
    ~ForeignMark() {
        if (section_) CloseHandle(section_);
    }
    ForeignMark(const ForeignMark&) = delete;
    ForeignMark& operator=(const ForeignMark&) = delete;
    bool Made() const { return made_; }

private:
    HANDLE section_ = nullptr;
    bool made_ = false;
};

// A mark that names no copy loaded in this process was left by something
// else: the plug-in runs rather than leave the process without backups.
TEST_F(InstalledTwice, AMarkThatNamesNoLoadedCopyDoesNotKeepThePluginOut) {
    for (const std::string& used : {std::string(), InTestDir("Gone\\Quillvane.dll")}) {
        SCOPED_TRACE("mark naming \"" + used + "\"");
        ForeignMark foreign(used);
        ASSERT_TRUE(foreign.Made());
        ASSERT_EQ(StartCopy(besideKeePass), S_OK);
        EXPECT_TRUE(Notices().empty()) << Notices().front().text;
        WriteFile(databasePath, "saved beside a mark naming " + used);
        Save();
        EXPECT_EQ(ReadFile(InTestDir("First\\SavedDBs\\Backup_of_Passwords.kdb-0")),
                  "saved beside a mark naming " + used);
        StopPlugin();
    }
}

struct InstallCase {
    std::vector<const char*> places;  // below the program folder, in the order the host loads them; "" is the folder
};

void PrintTo(const InstallCase& c, std::ostream* out) {
    for (const char* place : c.places) *out << "[" << (*place ? place : "program folder") << "]";
}

class PluginsFolder : public PluginTest, public ::testing::WithParamInterface<InstallCase> {
protected:
    std::string DllIn(const char* place) const {
        return *place ? InTestDir(std::string(place) + "\\Quillvane.dll") : InTestDir("Quillvane.dll");
    }
};

// The test host copied into the test folder as KeePass.exe would be, with a
// KeePass 1.35 language file and a destination below %KEEPASSDIR%.
TEST_P(PluginsFolder, TheHostListsThePluginAndItWorksAsBesideKeePass) {
    const std::vector<const char*>& places = GetParam().places;
    std::string hostCopy = InTestDir("QuillvaneHost.exe");
    ASSERT_TRUE(CopyFileA(BesideExecutable("QuillvaneHost.exe").c_str(), hostCopy.c_str(), FALSE));
    for (const char* place : places) {
        if (*place) MakeDirectory(InTestDir(place));
        ASSERT_TRUE(CopyFileA(PluginBesideExecutable().c_str(), DllIn(place).c_str(), FALSE));
    }
    MakeDirectory(InTestDir("Languages"));
    WriteFile(InTestDir("Languages\\German_Quillvane.plng"), "[Quillvane]\r\nS_PLGNAME=Sicherung\r\n");
    ConfigFile settings(InTestDir("host.ini"));
    settings.SetText("Quillvane.Destination.1", "%KEEPASSDIR%\\Backups");
    MakeDirectories(InTestDir("Backups\\SavedDBs"));
    std::string database = InTestDir("Passwords.kdb");
    WriteFile(database, "the database's bytes");

    HostProcess run(hostCopy, {"--settings", settings.Path(), "--language", "German", "open", database, "save"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForExit(60000));
    std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0u) << output;
    for (const char* place : places) EXPECT_TRUE(HasLine(output, "host: loaded " + DllIn(place))) << output;
    EXPECT_NE(output.find(std::string("\", version ") + QV_VERSION_TEXT + ", by "), std::string::npos) << output;
    EXPECT_TRUE(HasLine(output, "  0  flags 4  state 0  icon 0   Sicherung")) << output;
    EXPECT_EQ(Occurrences(output, "host: plug-in \""), 1u) << output;
    EXPECT_EQ(Occurrences(output, TwiceNotice), places.size() > 1 ? 1u : 0u) << output;
    if (places.size() > 1) {
        EXPECT_NE(output.find("In use:\n      " + DllIn(places[0]) + "\n"), std::string::npos) << output;
        EXPECT_NE(output.find("Ignored:\n      " + DllIn(places[1]) + "\n"), std::string::npos) << output;
    }
    EXPECT_EQ(Occurrences(output, "  status: " + BuiltIn(40014)), 1u) << output;
    EXPECT_EQ(ListDirectory(InTestDir("Backups\\SavedDBs")), std::vector<std::string>{"Backup_of_Passwords.kdb-0"});
    EXPECT_FALSE(FileExists(InTestDir("Plugins\\Backups"))) << "%KEEPASSDIR% went by the plug-in's folder";
    EXPECT_TRUE(HasLine(output, "host: every host object was released")) << output;
}

INSTANTIATE_TEST_SUITE_P(Places, PluginsFolder,
                         ::testing::Values(InstallCase{{"Plugins"}}, InstallCase{{""}},
                                           InstallCase{{"Plugins", ""}}));
