// SPDX-License-Identifier: GPL-2.0-or-later
// One case of the bad-input sweep: a fresh folder that stands for the host's
// program directory and is the process' current directory, a fresh test host,
// and the DLL loaded afresh, so every case starts from the DLL's first state.
// Every box is answered at once, every dialog is answered as the case says,
// and ShellExecuteA is answered by the case, so no program is ever started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testhost/DialogAnswerer.h"
#include "testhost/ImportHook.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"
#include "tests/sweep/KnownTexts.h"
#include "tests/sweep/SweepRandom.h"

struct SweepSettings {
    uint64_t seed;
    int cases;       // a surface
    int onlyCase;    // -1: all of them
    std::string dll;
    int shard;       // this process runs shard `shard` of `shards` (from 1)
    int shards;
};
const SweepSettings& Sweep();

// The cases of a surface that one shard runs: the shards of one count, taken
// together, run every case from 0 to cases - 1 once, in order.
struct CaseRange {
    int first;
    int last;  // first - 1 when the shard has none
};
CaseRange ShardCases(int cases, int shard, int shards);

struct ProgramStart {
    bool verbGiven;
    std::string file;
    std::string parameters;
    bool directoryGiven;
    int show;
};

class SweepCase {
public:
    explicit SweepCase(const std::string& folder);
    ~SweepCase();
    SweepCase(const SweepCase&) = delete;
    SweepCase& operator=(const SweepCase&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string In(const std::string& name) const { return dir_ + "\\" + name; }

    // Set before Start.
    TestHost host;
    std::vector<int> questionAnswers;  // in turn; then every question gets No
    DialogAnswer dialogAnswer = DialogAnswer::Close;
    int dialogClick = 0;  // clicked instead when nonzero
    // Runs as a dialog shows, before it is answered.
    std::function<void(HWND dialog)> onDialog;
    std::vector<INT_PTR> programResults = {42};  // ShellExecuteA's results in turn
    // What the case is, for its failure messages.
    std::string description;

    // Writes the host's settings file at once, in the test host's own format
    // (texts quoted in [Settings], keys with no value in [NoValue]); one
    // store per key through the host would rewrite the file each time.
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& texts,
                       const std::vector<std::string>& keysWithNoValue = {});

    bool Start(const std::vector<std::string>& arguments, bool initialise = true);
    BOOL Send(DWORD code, LPARAM first = 0, LPARAM second = 0) { return loader_.Send(code, first, second); }
    void ChooseMenuEntry(DWORD entry) { loader_.ChooseMenuEntry(entry); }
    PluginMenuItem* Menu() const { return loader_.MenuItems(); }
    bool Started() const { return loader_.Plugin() != nullptr; }
    // Shuts the plug-in down and unloads the DLL, with the checks every case
    // must pass: a whole menu, every host object released, sound heaps.
    void Stop();

    const std::vector<SweepEvent>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    const std::vector<ProgramStart>& ProgramStarts() const { return programStarts_; }
    // Every box and status text so far is one the plug-in may show.
    void ExpectKnownEvents(const KnownEvents& known);
    void ExpectEvents(const std::vector<SweepEvent>& expected);

    void Fail(const std::string& message);
    const std::vector<std::string>& Failures() const { return failures_; }

    static HINSTANCE __stdcall AnswerProgramStart(HWND owner, const char* verb, const char* file,
                                                  const char* parameters, const char* directory, int show);

private:
    void CheckMenu();
    void CheckProgramStarts();

    std::string dir_;
    PluginLoader loader_;
    std::unique_ptr<MessageBoxRecorder> boxes_;
    std::unique_ptr<DialogAnswerer> answerer_;
    ImportHook programHook_;
    std::vector<SweepEvent> events_;
    std::vector<ProgramStart> programStarts_;
    std::vector<std::string> failures_;
};

// Runs every case of a surface, each from its own seed in its own folder, and
// fails the test for each failing case with what it takes to run it again.
using SweepBody = std::function<void(SweepCase& sweepCase, SweepRandom& random, int index)>;
void RunSurface(const std::string& surface, const SweepBody& body);

// `text` repeated and cut to `length` characters.
std::string Repeat(const std::string& text, size_t length);
// Random text that names nothing outside the case's folder when it is used
// as a path: no drive, no leading backslash, no "..", no line end.
std::string FolderBoundText(SweepRandom& random, size_t length);
// A length that is often one the plug-in's limits care about.
size_t RandomTextLength(SweepRandom& random);
