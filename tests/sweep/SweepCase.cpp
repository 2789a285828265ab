// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/sweep/SweepCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/e2e/PluginTest.h"
#include "tests/sweep/HeapCheck.h"

namespace {

// Fail drops messages beyond this number, so a case with a long run of faults reports the earliest
// ones.
constexpr size_t FailuresKept = 12;
constexpr size_t MenuTextLimit = 200;
constexpr int FailingCasesShown = 5;
// The test build's DLL (posix thread model, like the test programs) aborts
// its start-up under Wine after about 1,080 loads into one process, which the
// release build (win32 thread model) does not: a process sweeps one surface.
constexpr int LoadsPerProcess = 1050;
int loadsInProcess = 1;  // the one that keeps the DLL's imports loaded

// AnswerProgramStart stands in for a plain C function and gets no object, so it reaches the case
// through this pointer.
SweepCase* activeCase = nullptr;
std::string currentCaseLabel;

// A null window gives false. A class name too long for the buffer is cut to 15 characters, which
// cannot match the six compared here.
bool IsDialogWindow(HWND window) {
    char className[16] = "";
    return window && GetClassNameA(window, className, sizeof className) && strcmp(className, "#32770") == 0;
}

// Sees each dialog as it is activated, before the dialog answerer (whose hook
// was installed first, so it is called after this one) answers it.
class DialogWatch {
public:
    explicit DialogWatch(std::function<void(HWND)> onDialog)
        : onDialog_(std::move(onDialog)),
          hook_(SetWindowsHookExA(WH_CBT, &DialogWatch::OnCbtEvent, nullptr, GetCurrentThreadId())) {
        active_ = this;
    }
    ~DialogWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
        active_ = nullptr;
    }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

private:
    // A dialog can be activated more than once, for instance when a box over it closes; seen_
    // keeps the callback to one run a window.
    static LRESULT CALLBACK OnCbtEvent(int code, WPARAM wParam, LPARAM lParam) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && active_ && IsDialogWindow(window) &&
            std::find(active_->seen_.begin(), active_->seen_.end(), window) == active_->seen_.end()) {
            // Noted before the callback runs, so an activation that the callback itself causes
            // does not call it again.
            active_->seen_.push_back(window);
            active_->onDialog_(window);
        }
        // Without passing the event on, the answerer's older hook would not see the dialog and
        // nothing would answer it.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static DialogWatch* active_;
    std::function<void(HWND)> onDialog_;
    std::vector<HWND> seen_;
    HHOOK hook_ = nullptr;
};

DialogWatch* DialogWatch::active_ = nullptr;
std::unique_ptr<DialogWatch> dialogWatch;

std::string SweepRoot() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "qv-sweep";
}

// The environment the plug-in writes to is the process'; each case starts
// from the same one.
void ResetEnvironment() {
    // A null value removes the variable instead of setting it empty.
    SetEnvironmentVariableA("DBDIR", nullptr);
    SetEnvironmentVariableA("KEEPASSDIR", nullptr);
    SetEnvironmentVariableA("QVSWEEP_A", "sweep");
}

}  // namespace

// The tree is removed first because a run that crashed leaves its folder behind, and old files
// would change what this case sees.
SweepCase::SweepCase(const std::string& folder) : host("", {}), dir_(folder) {
    RemoveTree(dir_);
    MakeDirectory(dir_);
    SetCurrentDirectoryA(dir_.c_str());
    ResetEnvironment();
    host.Config() = ConfigFile(In("KeePass.ini"));
    host.SetExecutablePath(In("KeePass.exe"));
    activeCase = this;
}

SweepCase::~SweepCase() {
    Stop();
    activeCase = nullptr;
    // Windows does not remove a directory that is a process' current one, so the process steps out
    // of the case's folder first.
    SetCurrentDirectoryA(SweepRoot().c_str());
    RemoveTree(dir_);
}

void SweepCase::WriteSettings(const std::vector<std::pair<std::string, std::string>>& texts,
                              const std::vector<std::string>& keysWithNoValue) {
    std::string file = "[Settings]\r\n";
    // Texts go in as they are, with nothing escaped: key A with text x"y becomes A="x"y".
    for (const auto& [key, text] : texts) file += key + "=\"" + text + "\"\r\n";
    file += "[NoValue]\r\n";
    for (const std::string& key : keysWithNoValue) file += key + "=1\r\n";
    WriteFile(host.Config().Path(), file);
}

// The import patches need the loaded module, and the plug-in may show boxes while it is being
// created, so the order is load, hook, create, initialise. A false return has already recorded its
// failure; the module may still be loaded then, and Stop cleans it up.
bool SweepCase::Start(const std::vector<std::string>& arguments, bool initialise) {
    host.SetArguments(arguments);
    if (!loader_.Load(Sweep().dll)) {
        Fail(loader_.Problem());
        return false;
    }
    boxes_ = std::make_unique<MessageBoxRecorder>(loader_.Module());
    for (int answer : questionAnswers) boxes_->QueueAnswer(answer);
    boxes_->SetQuestionAnswer(IDNO);
    boxes_->onBox = [this](const BoxRecord& box) {
        bool ownerKnown = box.owner == host.GetMainWindowHandle() || IsDialogWindow(box.owner);
        events_.push_back({SweepEvent::Kind::Box, box.text, box.caption, box.type, box.answer, ownerKnown});
    };
    // Status texts share one list with the boxes, so ExpectEvents also checks the order between
    // the two kinds.
    host.onStatusText = [this](const std::string& text) { events_.push_back(ShownStatus(text)); };
    programHook_ = ImportHook(loader_.Module(), "shell32.dll", "ShellExecuteA",
                              reinterpret_cast<void*>(&SweepCase::AnswerProgramStart));
    answerer_ = dialogClick ? std::make_unique<DialogAnswerer>(dialogClick) : std::make_unique<DialogAnswerer>(dialogAnswer);
    // Windows calls the newest hook first, so this must be installed after the answerer for
    // onDialog to find the dialog still unanswered.
    dialogWatch = std::make_unique<DialogWatch>([this](HWND dialog) {
        if (onDialog) onDialog(dialog);
    });
    if (!boxes_->Installed() || !programHook_.Installed() || !answerer_->Installed()) {
        Fail("the test's answers to boxes, programs and dialogs could not be installed");
        return false;
    }
    HRESULT created = loader_.Create(&host);
    // Success codes other than S_OK fail too. The code is printed as a signed decimal: 0x80004005
    // shows as -2147467259.
    if (created != S_OK) {
        Fail("KpCreateInstance failed: " + std::to_string(created));
        return false;
    }
    if (initialise) loader_.Initialise();
    return true;
}

// The menu is checked while the plug-in is still there; leaks and heaps are checked after the
// shutdown, when whatever remains was not released. Calling this with no module loaded does
// nothing.
void SweepCase::Stop() {
    if (!loader_.Module()) return;
    if (Started()) CheckMenu();
    CheckProgramStarts();
    // The hooks patch the DLL's own import table: undo them before the unload.
    dialogWatch.reset();
    answerer_.reset();
    programHook_ = ImportHook();
    boxes_.reset();
    loader_.Shutdown();
    for (const std::string& fault : loader_.ContractFaults()) Fail(fault);
    if (host.LiveObjects() != 0) Fail(std::to_string(host.LiveObjects()) + " host objects not released");
    if (host.OutsideReferences() != 0) Fail("host API references kept: " + std::to_string(host.OutsideReferences()));
    for (HANDLE heap : CorruptHeaps()) {
        char text[64];
        snprintf(text, sizeof text, "heap %p corrupt", heap);
        Fail(text);
    }
}

void SweepCase::CheckMenu() {
    if (loader_.MenuItemCount() != 9) Fail("menu of " + std::to_string(loader_.MenuItemCount()) + " entries");
    PluginMenuItem* items = Menu();
    for (DWORD entry = 0; entry < 9; ++entry) {
        if (!items[entry].text) {
            Fail("menu entry " + std::to_string(entry) + " without a text");
        } else if (strnlen(items[entry].text, MenuTextLimit + 1) > MenuTextLimit) {
            Fail("menu entry " + std::to_string(entry) + " with a text beyond 200 characters");
        }
    }
}

void SweepCase::CheckProgramStarts() {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    auto quoted = [](const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; };
    for (const ProgramStart& start : programStarts_) {
        if (start.verbGiven || start.directoryGiven || !quoted(start.file) || !quoted(start.parameters) ||
            (start.show != SW_SHOW && start.show != SW_HIDE))
            Fail("program started as " + start.file + " " + start.parameters);
    }
}

HINSTANCE __stdcall SweepCase::AnswerProgramStart(HWND, const char* verb, const char* file, const char* parameters,
                                                  const char* directory, int show) {
    SweepCase& self = *activeCase;
    // A null file or parameters is stored as an empty text, which CheckProgramStarts then reports
    // as unquoted.
    self.programStarts_.push_back({verb != nullptr, file ? file : "", parameters ? parameters : "",
                                   directory != nullptr, show});
    const std::vector<INT_PTR>& results = self.programResults;
    // The start just recorded picks the result, and the list wraps round: with {42, 2} the third
    // start gets 42 again. programResults must not be empty.
    return reinterpret_cast<HINSTANCE>(results[(self.programStarts_.size() - 1) % results.size()]);
}

void SweepCase::ExpectKnownEvents(const KnownEvents& known) {
    for (const SweepEvent& event : events_) {
        std::string problem = known.Problem(event);
        if (!problem.empty()) Fail(problem);
    }
}

// Compares the part both lists have, then their lengths. Shown A, B, C against expected A, X gives
// common 2 and differing 1, so event 1 is reported; shown A against A, X reports X as missing.
void SweepCase::ExpectEvents(const std::vector<SweepEvent>& expected) {
    size_t common = std::min(expected.size(), events_.size());
    size_t differing = std::mismatch(events_.begin(), events_.begin() + common, expected.begin()).first - events_.begin();
    if (differing < common) {
        Fail("event " + std::to_string(differing) + " is " + Describe(events_[differing]) + ", expected " +
             Describe(expected[differing]));
    } else if (expected.size() > common) {
        Fail("missing " + Describe(expected[common]));
    } else if (events_.size() > common) {
        Fail("unexpected " + Describe(events_[common]));
    } else {
        return;
    }
    // Reached only after a difference; the whole list counts as one message towards the limit in
    // Fail.
    std::string shown = "events shown:";
    for (const SweepEvent& event : events_) shown += "\n    " + Describe(event).substr(0, 160);
    Fail(shown);
}

void SweepCase::Fail(const std::string& message) {
    if (failures_.size() < FailuresKept) failures_.push_back(message);
}

namespace {

std::string ReproduceHint(const std::string& surface, int index) {
    // There is a current test only while one runs, so this must be called from inside a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The seed, surface and index alone decide a case's random draws, so the hint needs neither
    // the case count nor the shard.
    return "--seed=" + std::to_string(Sweep().seed) + " --case=" + std::to_string(index) +
           " --gtest_filter=" + test->test_suite_name() + "." + test->name() + " (surface " + surface + ")";
}

// A crash names the case it happened in before the process ends.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
    fprintf(stderr, "sweep: exception %#lx in %s\n", exception->ExceptionRecord->ExceptionCode,
            currentCaseLabel.c_str());
    fflush(stderr);
    // Lets the normal crash handling go on, so the process still ends as crashed.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void RunSurface(const std::string& surface, const SweepBody& body) {
    SetUnhandledExceptionFilter(&ReportCrash);
    std::string root = SweepRoot();
    MakeDirectory(root);
    CaseRange range = Sweep().onlyCase >= 0 ? CaseRange{Sweep().onlyCase, Sweep().onlyCase}
                                            : ShardCases(Sweep().cases, Sweep().shard, Sweep().shards);
    int first = range.first;
    int last = range.last;
    // Counts across all surfaces run in this process. As the count starts at 1, 1,049 cases pass
    // the check below and 1,050 do not. An empty shard adds 0.
    loadsInProcess += last - first + 1;
    ASSERT_LE(loadsInProcess, LoadsPerProcess) << "too many cases for one process: run one surface a process "
                                                  "(--gtest_filter) or fewer cases (--cases)";
    int failing = 0;
    int run = 0;
    auto started = std::chrono::steady_clock::now();
    for (int index = first; index <= last && failing < FailingCasesShown; ++index, ++run) {
        SweepRandom random(CaseSeed(Sweep().seed, surface, index));
        // Set before the case is built, so that ReportCrash can name a case that crashes while
        // loading.
        currentCaseLabel = "case " + std::to_string(index) + "; again with " + ReproduceHint(surface, index);
        std::vector<std::string> failures;
        std::string description;
        {
            SweepCase sweepCase(root + "\\" + surface + "-" + std::to_string(index));
            body(sweepCase, random, index);
            // Stopped here and not left to the destructor, because the failures Stop finds must be
            // copied before the case is destroyed.
            sweepCase.Stop();
            failures = sweepCase.Failures();
            description = sweepCase.description;
        }
        if (failures.empty()) continue;
        ++failing;
        std::string report;
        for (const std::string& failure : failures) report += "\n  " + failure;
        ADD_FAILURE() << currentCaseLabel << "\n  " << description << report;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    printf("sweep: %s: %d cases (%d to %d of %d) in %lld ms (seed %llu)%s\n", surface.c_str(), run, first, last,
           Sweep().cases, static_cast<long long>(elapsed.count()), static_cast<unsigned long long>(Sweep().seed),
           failing >= FailingCasesShown ? ", stopped after the first failing cases" : "");
    fflush(stdout);
    RemoveTree(root);
}

CaseRange ShardCases(int cases, int shard, int shards) {
    // Neighbouring shards share a boundary, so no case is lost or run twice: 7 cases in 3 shards
    // give boundaries 0, 2, 4 and 7, hence 0 to 1, 2 to 3 and 4 to 6. The product is taken in 64
    // bits because it can outgrow an int before the division.
    auto boundary = [&](int k) { return static_cast<int>(static_cast<long long>(cases) * k / shards); };
    return {boundary(shard - 1), boundary(shard) - 1};
}

// Repeating abc to length 5 builds abcabc and cuts it to abcab. The text must not be empty unless
// the length is 0, or the loop would not end.
std::string Repeat(const std::string& text, size_t length) {
    std::string result;
    while (result.size() < length) result += text;
    return result.substr(0, length);
}

std::string FolderBoundText(SweepRandom& random, size_t length) {
    // Holds no colon, slash or line end, so only dots and backslashes need repair below.
    static const std::string alphabet = "abcXYZ 019_-.,;'()[]{}!#$&+=~%%\\\x81\x83\x5c\xe9\xfc\xa0";
    std::string text = random.Text(length, alphabet);
    // Each pass turns one dot into an underscore, so the loop ends and the length stays the same:
    // three dots become two underscores and a dot.
    for (size_t at; (at = text.find("..")) != std::string::npos;) text[at] = '_';
    while (!text.empty() && text[0] == '\\') text[0] = '_';
    return text;
}

size_t RandomTextLength(SweepRandom& random) {
    static const std::vector<size_t> lengths = {0, 199, 200, 201, 258, 259, 260, 261, 262, 2047, 2048, 10000};
    // About one draw in three takes a listed length; the others give 1 to 40, so an empty text
    // comes only from the list.
    return random.OneIn(3) ? random.Pick(lengths) : random.Below(40) + 1;
}
