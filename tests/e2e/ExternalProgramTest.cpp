// SPDX-License-Identifier: GPL-2.0-or-later
// The external program after each successful copy: ShellExecuteA as the DLL
// imports it is answered by the test, and one test starts a real program.
#include <string>
#include <vector>

#include "testhost/ImportHook.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// The texts are copied because the caller's pointers need not outlive the call. For the verb and
// the directory only their presence is kept, since the tests expect both to be null.
struct ShellCall {
    HWND owner;
    bool verbGiven;
    std::string file;
    std::string parameters;
    bool directoryGiven;
    int show;
};

// These are globals because the replacement is a plain function without a context argument. SetUp
// resets both, so no test sees the calls or the result of an earlier one.
std::vector<ShellCall> shellCalls;
INT_PTR shellResult = 33;

// The signature and calling convention must match ShellExecuteA exactly, because the DLL calls
// this through its import table as if it were the real function.
HINSTANCE __stdcall AnswerShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                                       const char* directory, int show) {
    shellCalls.push_back({owner, verb != nullptr, file ? file : "", parameters ? parameters : "",
                          directory != nullptr, show});
    // ShellExecuteA reports through a fake instance handle: values above 32 mean success, so the
    // default of 33 is the smallest success.
    return reinterpret_cast<HINSTANCE>(shellResult);
}

class ExternalProgram : public BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        shellCalls.clear();
        shellResult = 33;
        StoreDestination(1, InTestDir("One"));
        StoreDestination(2, InTestDir("Two"));
        MakeDirectories(InTestDir("One\\SavedDBs"));
        MakeDirectories(InTestDir("Two\\SavedDBs"));
        // The path holds a placeholder and a space, so a match with Program() shows both that the
        // placeholder was expanded to the test directory and that the result was quoted.
        Store("Quillvane.ExtPrgPath", "%KEEPASSDIR%\\Tools\\after backup.exe");
        Store("Quillvane.StartExtPrg", "True");
    }

    // Starts the plug-in with ShellExecuteA answered by the test.
    void StartAnswering(std::vector<std::string> arguments = {}) {
        // The plug-in is started first because the hook needs the module handle of the loaded DLL.
        ASSERT_NO_FATAL_FAILURE(Start(std::move(arguments)));
        ASSERT_NO_FATAL_FAILURE(AnswerShellExecuteCalls());
    }
    // Kept apart from StartAnswering for tests that start the plug-in in another way, as the
    // relative-path test does.
    void AnswerShellExecuteCalls() {
        shellHook = ImportHook(loader.Module(), "shell32.dll", "ShellExecuteA",
                               reinterpret_cast<void*>(&AnswerShellExecute));
        // If the hook were not in place, the real ShellExecuteA would run and shellCalls would
        // stay empty.
        ASSERT_TRUE(shellHook.Installed());
    }

    void TearDown() override {
        // The hook patches the DLL's import table: undo it before the unload.
        shellHook = ImportHook();
        BackupFixture::TearDown();
    }

    std::string Copy(const char* destination) const {
        return InTestDir(destination) + "\\SavedDBs\\Backup_of_Passwords.kdb-0";
    }
    std::string Program() const { return "\"" + InTestDir("Tools\\after backup.exe") + "\""; }

    ImportHook shellHook;
};

struct ResultCase {
    INT_PTR result;
    UINT boxText;  // 0: no box
    bool failed;
    DWORD reason;  // the error the box gives as its reason
};

void PrintTo(const ResultCase& c, std::ostream* out) {
    *out << "ShellExecuteA gives " << c.result;
}

class ExternalProgramResult : public ExternalProgram, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ExternalProgramResult, StartsOncePerCopyWithQuotedPathsAndReportsItsFailures) {
    shellResult = GetParam().result;
    ASSERT_NO_FATAL_FAILURE(StartAnswering());
    Save();
    std::vector<std::string> expected{StatusEvent(BuiltIn(40016))};
    for (int destination : {0, 1}) {
        expected.push_back(StatusEvent(BackedUpText(destination)));
        expected.push_back(StatusEvent(BuiltIn(40019)));
        if (GetParam().boxText)
            expected.push_back(ErrorBoxEvent(
                WithReason(BuiltIn(GetParam().boxText), GetParam().reason, InTestDir("Tools\\after backup.exe"))));
    }
    expected.push_back(StatusEvent(BuiltIn(GetParam().failed ? 40013 : 40014)));
    EXPECT_EQ(Events(), expected);
    ASSERT_EQ(shellCalls.size(), 2u);
    const char* destinations[] = {"One", "Two"};
    for (size_t n = 0; n < 2; ++n) {
        const ShellCall& call = shellCalls[n];
        EXPECT_EQ(call.owner, host.GetMainWindowHandle());
        EXPECT_FALSE(call.verbGiven);
        EXPECT_EQ(call.file, Program());
        EXPECT_EQ(call.parameters, "\"" + Copy(destinations[n]) + "\"");
        EXPECT_FALSE(call.directoryGiven);
        EXPECT_EQ(call.show, SW_HIDE);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ExternalProgramResult,
                         ::testing::Values(ResultCase{0, 40020, true, ERROR_NOT_ENOUGH_MEMORY},
                                           ResultCase{2, 40021, true, ERROR_FILE_NOT_FOUND},
                                           ResultCase{5, 40022, true, ERROR_ACCESS_DENIED},
                                           ResultCase{3, 0, true, 0}, ResultCase{31, 0, true, 0},
                                           ResultCase{32, 0, true, 0}, ResultCase{33, 0, false, 0},
                                           ResultCase{42, 0, false, 0}));

TEST_F(ExternalProgram, ShowWindowSettingShowsTheProgram) {
    Store("Quillvane.ShowWindow", "True");
    ASSERT_NO_FATAL_FAILURE(StartAnswering());
    Save();
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].show, SW_SHOW);
    EXPECT_EQ(shellCalls[1].show, SW_SHOW);
}

TEST_F(ExternalProgram, SwitchedOffProgramIsNotStarted) {
    Store("Quillvane.StartExtPrg", "False");
    ASSERT_NO_FATAL_FAILURE(StartAnswering());
    Save();
    EXPECT_TRUE(shellCalls.empty());
    // Besides the missing calls, status text 40019, which otherwise follows each copy, must be
    // absent as well.
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BackedUpText(1)), StatusEvent(BuiltIn(40014))}));
}

// The argument overrides two stored settings at once: the switch that is off and the program path
// written by SetUp.
TEST_F(ExternalProgram, ProgramFromTheCommandLineStartsEvenWhenSwitchedOff) {
    Store("Quillvane.StartExtPrg", "False");
    MakeDirectory(InTestDir("Tools"));
    ASSERT_NO_FATAL_FAILURE(StartAnswering({"-quillvane.prog:" + InTestDir("Tools\\given.exe")}));
    Save();
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].file, "\"" + InTestDir("Tools\\given.exe") + "\"");
}

TEST_F(ExternalProgram, OnlySuccessfulCopiesStartTheProgram) {
    RemoveTree(InTestDir("One"));
    ASSERT_NO_FATAL_FAILURE(StartAnswering());
    // The answer is queued before the save because a box that comes up while Save() runs must be
    // answered there.
    boxes->QueueAnswer(IDNO);
    Save();
    // The failed first destination must neither start the program nor keep the second copy from
    // starting it.
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(shellCalls[0].parameters, "\"" + Copy("Two") + "\"");
}

// A program path still relative after expansion: from the command line it
// lies below the folder current while the host started, from the store below
// the host's program folder; the folder current at the save plays no part.
class ExternalProgramRelative : public ExternalProgram, public ::testing::WithParamInterface<RelativePathCase> {};

TEST_P(ExternalProgramRelative, StartsTheProgramByItsAbsolutePath) {
    MakeDirectory(InTestDir("Start"));
    MakeDirectory(InTestDir("Later"));
    std::vector<std::string> arguments;
    if (GetParam().fromCommandLine)
        arguments.push_back("-quillvane.prog:Tools\\after backup.exe");
    else
        Store("Quillvane.ExtPrgPath", "Tools\\after backup.exe");
    // The two folders differ so that the result shows which one was used: a path resolved only at
    // the save would land below "Later".
    ASSERT_NO_FATAL_FAILURE(StartWithCurrentDirectory(InTestDir("Start"), InTestDir("Later"), arguments));
    ASSERT_NO_FATAL_FAILURE(AnswerShellExecuteCalls());
    Save();
    // An empty expectedBase stands for the test directory itself, so the stored path is expected
    // at TestDir()\Tools and the one from the command line at TestDir()\Start\Tools.
    std::string base = *GetParam().expectedBase ? InTestDir(GetParam().expectedBase) : TestDir();
    ASSERT_EQ(shellCalls.size(), 2u);
    for (const ShellCall& call : shellCalls) EXPECT_EQ(call.file, "\"" + base + "\\Tools\\after backup.exe\"");
}

INSTANTIATE_TEST_SUITE_P(Sources, ExternalProgramRelative,
                         ::testing::Values(RelativePathCase{"from the command line", true, "Start"},
                                           RelativePathCase{"from the store", false, ""}));

// The helper program beside the test executable.
std::string RecordLaunchProgram() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string own(path, length);
    // Everything from the last backslash on is replaced, which leaves the test executable's
    // directory.
    return own.substr(0, own.rfind('\\')) + "\\record_launch.exe";
}

// Only lines ended by a newline are returned: "a\nb\n" gives two, while "a\nb" gives just "a". A
// last line still being written is thus not taken for a complete one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST_F(ExternalProgram, RealProgramGetsTheQuotedCopyAndInheritsDbdirAndKeepassdir) {
    MakeDirectory(InTestDir("Tools"));
    ASSERT_TRUE(CopyFileA(RecordLaunchProgram().c_str(), InTestDir("Tools\\after backup.exe").c_str(), FALSE));
    StoreDestination(1, InTestDir("My Backups"));
    // Clearing the second destination leaves one copy, so the program is started once and writes
    // one record.
    StoreDestination(2, "");
    MakeDirectories(InTestDir("My Backups\\SavedDBs"));
    std::string record = InTestDir("launch.txt");
    // The process id keeps test processes running at the same time from sharing an event.
    std::string eventName = "QuillvaneLaunch" + std::to_string(GetCurrentProcessId());
    // The event exists before the save, so the program can open it by name. It is a manual-reset
    // event and stays set even if the program signals before the wait begins.
    HANDLE launched = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    // The program learns of the record file and the event through its inherited environment, so
    // both variables must be set before Save() starts it.
    SetEnvironmentVariableA("QV_LAUNCH_RECORD", record.c_str());
    SetEnvironmentVariableA("QV_LAUNCH_EVENT", eventName.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    // A generous bound, so that a program that never starts fails the test instead of hanging it.
    DWORD waited = WaitForSingleObject(launched, 60000);
    // The handle and the variables are cleaned up before the assertion, because a failed ASSERT
    // leaves the function at once and later tests would inherit the variables.
    CloseHandle(launched);
    SetEnvironmentVariableA("QV_LAUNCH_RECORD", nullptr);
    SetEnvironmentVariableA("QV_LAUNCH_EVENT", nullptr);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the external program did not report its start";
    EXPECT_EQ(Events().back(), StatusEvent(BuiltIn(40014)));
    std::string copy = Copy("My Backups");
    std::vector<std::string> lines = Lines(ReadFile(record));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "\"" + InTestDir("Tools\\after backup.exe") + "\" \"" + copy + "\"");
    // The path contains a space, so it arrives as a single argument only because of the quotes
    // seen in lines[0].
    EXPECT_EQ(lines[1], copy);
    EXPECT_EQ(lines[2], InTestDir("Data"));
    EXPECT_EQ(lines[3], TestDir());
    // The program's own file may only go once the program has ended.
    HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(lines[4])));
    // A null handle means there is no process to wait for, as when the program has already ended.
    if (program) {
        WaitForSingleObject(program, 60000);
        CloseHandle(program);
    }
}

}  // namespace
