// SPDX-License-Identifier: GPL-2.0-or-later
// A destination's file work on the plug-in's worker thread, with calls held
// as a share that does not answer holds them (the test host's import hooks):
// the host's main window answers all along, the progress window shows after
// about a second over the main window, names the destination and moves with
// the copy; Skip at every call of the work, and in the middle of the copy,
// by each of its three ways, loses nothing and leaves nothing once the held
// call returns, and the next run rotates exactly; the DLL unloaded while a
// skipped worker still waits in a call does not take the process down; a
// run starts one worker for all its steps, and a fresh one after a Skip.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "res/ProgressDialogRes.h"
#include "testhost/FileSystemFaults.h"
#include "testhost/ImportHook.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/ProgressWatcher.h"
#include "tests/oracle/CopyOracle.h"

namespace {

const char Stem[] = "Backup_of_Passwords.kdb-";
constexpr int KeepCount = 3;
constexpr DWORD WorkerEndMs = 20000;
// Five parts of the copy's progress, for the slow copy.
constexpr size_t DatabaseSize = 300 * 1024;

std::string DatabaseOfAge(int age) {
    std::string content = CopyOfAge(age) + " ";
    content.resize(DatabaseSize, '.');
    return content;
}

struct Event {
    HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { CloseHandle(handle); }
};

class BackupOnTheWorker : public BackupWithFaults {
protected:
    explicit BackupOnTheWorker(int folders = 2) : folders_(folders) {}

    void SetUp() override {
        BackupFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithFaults(KeepCount, folders_));
    }
    std::string GenerationZero(int d) const { return Copies(d) + "\\" + Stem + "0"; }

    // Every folder holds generations of ages 1 to 3; the database is of age 0.
    void Prepare(const std::string& database = CopyOfAge(0)) {
        for (int d = 0; d < folders_; ++d) {
            RemoveTree(Destination(d));
            MakeDirectories(Copies(d));
            for (int g = 0; g < KeepCount; ++g) WriteFile(Copies(d) + "\\" + Stem + std::to_string(g), CopyOfAge(g + 1));
        }
        WriteFile(databasePath, database);
        ClearEvents();
        faults->ClearCalls();
    }

    // The numbers (from 1) of the calls the first destination's generation
    // made, the run's first work: those on a worker up to the last that
    // names a file in its folder of copies.
    std::vector<int> FirstGenerationCalls() const {
        std::vector<int> numbers;
        const std::string inCopies = Copies(0) + "\\";
        size_t last = 0;
        for (size_t n = 0; n < faults->Calls().size(); ++n)
            for (const std::string& path : faults->Paths()[n])
                if (path.rfind(inCopies, 0) == 0) last = n + 1;
        const std::vector<DWORD>& threads = faults->CallThreads();
        for (size_t n = 0; n < last; ++n)
            if (threads[n] != GetCurrentThreadId()) numbers.push_back(static_cast<int>(n + 1));
        return numbers;
    }

    // The first call named `function` on `path`, 0 for none.
    int FirstCall(const std::string& function, const std::string& path) const {
        for (size_t n = 0; n < faults->Calls().size(); ++n)
            if (faults->Calls()[n] == function && !faults->Paths()[n].empty() && faults->Paths()[n][0] == path)
                return static_cast<int>(n + 1);
        return 0;
    }

    // The calls on a worker after call `after` and before the first that
    // names a file in destination `d`'s folder of copies: the work of the
    // steps that come before `d`'s generation.
    std::vector<int> WorkerCallsBefore(int d, int after) const {
        std::vector<int> numbers;
        const std::string inCopies = Copies(d) + "\\";
        for (size_t n = after; n < faults->Calls().size(); ++n) {
            for (const std::string& path : faults->Paths()[n])
                if (path.rfind(inCopies, 0) == 0) return numbers;
            if (faults->CallThreads()[n] != GetCurrentThreadId()) numbers.push_back(static_cast<int>(n + 1));
        }
        return numbers;
    }

    static bool Contains(const std::vector<int>& numbers, int number) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    }

    // Lets the held call go and waits for the worker to end.
    void Release(HANDLE release) {
        HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, faults->HeldThread());
        ASSERT_NE(worker, nullptr) << "no worker held";
        SetEvent(release);
        EXPECT_EQ(WaitForSingleObject(worker, WorkerEndMs), WAIT_OBJECT_0) << "the worker did not end";
        CloseHandle(worker);
    }

    bool ReportedBackedUp(int d) const {
        for (const std::string& event : Events())
            if (event == StatusEvent(BackedUpText(d))) return true;
        return false;
    }

    // Set by a test's watch on the boxes: the calls made before the last box.
    int callsBeforeTheBox = 0;

private:
    const int folders_;
};

TEST_F(BackupOnTheWorker, SlowCopyKeepsTheHostAnsweringAndShowsTheDestinationAndHowFarTheCopyIs) {
    Prepare(DatabaseOfAge(0));
    HANDLE part = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
    faults->HoldEveryCopyPart(part);
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    // Once the window shows, one part of the copy goes on with each tick.
    watcher.onTick = [part](HWND) { ReleaseSemaphore(part, 1, nullptr); };
    HostAnswerCheck answers(host.GetMainWindowHandle());
    Save();
    answers.Stop();
    CloseHandle(part);

    EXPECT_GT(answers.Asked(), 20);
    EXPECT_EQ(answers.Unanswered(), 0);
    EXPECT_LT(answers.SlowestMs(), 250u) << "the main window did not answer within a quarter of a second, "
                                         << answers.SlowestAtMs() << " ms into the run";
    ASSERT_FALSE(watcher.Changes().empty()) << "no progress window";
    EXPECT_EQ(watcher.WindowsSeen(), 1) << "the second, fast destination showed a window too";
    const ProgressShown& first = watcher.Changes().front();
    EXPECT_GE(first.atMs, 900u) << "the window came before about a second";
    EXPECT_LT(first.atMs, 3000u) << "the window came long after a second";
    std::vector<std::string> bytes;
    for (const ProgressShown& shown : watcher.Changes()) {
        EXPECT_EQ(shown.destination, "Destination #0");
        EXPECT_EQ(shown.folder, Destination(0));
        EXPECT_EQ(shown.owner, host.GetMainWindowHandle());
        EXPECT_FALSE(shown.ownerEnabled) << "the window is not modal";
        EXPECT_GE(shown.dialogsShown, 1) << "the host was not told of a dialog";
        if (!shown.bytes.empty()) bytes.push_back(shown.bytes);
    }
    EXPECT_EQ(first.stage, BuiltIn(40046));
    // The figures move: parts of 64 KiB of the whole, in order (a part may pass between two looks).
    std::string ofTotal = " of " + std::to_string(DatabaseSize) + " bytes";
    std::vector<size_t> figures;
    for (const std::string& shown : bytes) {
        ASSERT_GT(shown.size(), ofTotal.size());
        EXPECT_EQ(shown.substr(shown.size() - ofTotal.size()), ofTotal) << shown;
        figures.push_back(std::stoul(shown));
        EXPECT_TRUE(figures.back() % (64 * 1024) == 0 || figures.back() == DatabaseSize) << shown;
        if (figures.size() > 1) {
            EXPECT_GT(figures.back(), figures[figures.size() - 2]) << shown;
        }
    }
    EXPECT_GE(figures.size(), 3u) << "the figures did not move";
    EXPECT_TRUE(IsWindowEnabled(host.GetMainWindowHandle())) << "the main window stayed disabled";
    EXPECT_EQ(host.DisplayedDialogs(), 0);
    EXPECT_EQ(Events(), SavesIntoFolders(1, 2));
    FolderContent rotated{{std::string(Stem) + "0", DatabaseOfAge(0)},
                          {std::string(Stem) + "1", CopyOfAge(1)},
                          {std::string(Stem) + "2", CopyOfAge(2)}};
    for (int d = 0; d < 2; ++d) EXPECT_EQ(ReadFolder(Copies(d)), rotated) << "destination " << d;
}

// Each call of the first destination's work held in turn, and the copy held
// before its first part: Skip (by button, Escape or close box in turn) while
// it waits.  Before the copy is in place that destination fails with the box
// of a skipped copy, and once the held call returns its folder is exactly as
// it was; a Skip after it is too late, and the destination is backed up.  The
// second destination is backed up either way, and a good run afterwards
// rotates exactly.
TEST_F(BackupOnTheWorker, SkipAtEveryPointOfADestinationsWorkLosesNothingAndTheNextRunRotatesExactly) {
    Prepare();
    Save();
    ASSERT_EQ(Events(), SavesIntoFolders(1, 2));
    std::vector<int> points = FirstGenerationCalls();
    ASSERT_GE(points.size(), 10u) << "too few calls to hold";
    // The rename that puts the copy in place as generation 0.
    int placing = 0;
    for (int n : points)
        if (faults->Calls()[n - 1] == "MoveFileExA") placing = n;
    ASSERT_NE(placing, 0);
    // 0 stands for the copy's first part.
    points.push_back(0);
    const SkipBy ways[] = {SkipBy::Button, SkipBy::Escape, SkipBy::CloseBox};
    for (size_t p = 0; p < points.size(); ++p) {
        int call = points[p];
        SkipBy way = ways[p % 3];
        SCOPED_TRACE(call ? "held call " + std::to_string(call) + ", " + faults->Calls()[call - 1]
                          : std::string("held in the copy"));
        SCOPED_TRACE(SkipByName(way));
        Prepare();
        FolderContent before = ReadFolder(Copies(0));
        CopyOracle oracle(Stem, KeepCount, before);
        Event release;
        faults->HoldCall(call ? call : -1, release.handle);
        faults->HoldCopyPart(call ? -2 : 1, release.handle);
        ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
        bool pressed = false;
        watcher.onTick = [&](HWND window) {
            if (pressed || !faults->Holding()) return;
            pressed = true;
            PressSkip(window, way);
        };
        Save();
        ASSERT_TRUE(pressed) << "the window never showed while the call was held";
        ASSERT_NO_FATAL_FAILURE(Release(release.handle));
        faults->HoldCall(0, nullptr);
        faults->HoldCopyPart(0, nullptr);

        FolderContent after = ReadFolder(Copies(0));
        EXPECT_EQ(ReportedBackedUp(0), call > placing) << "a Skip decides by whether the copy was in place";
        if (ReportedBackedUp(0)) {
            EXPECT_EQ(Events(), SavesIntoFolders(1, 2));
            for (const std::string& problem : oracle.AfterCompletedRun(after, 0, true)) ADD_FAILURE() << problem;
        } else {
            EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                          ErrorBoxEvent(CopyFailedText(GenerationZero(0),
                                                                                       ERROR_CANCELLED)),
                                                          StatusEvent(BackedUpText(1)), StatusEvent(BuiltIn(40013))}));
            EXPECT_EQ(after, before) << Describe(after);
        }
        WriteFile(databasePath, CopyOfAge(-1));
        CopyOracle next(Stem, KeepCount, after);
        ClearEvents();
        Save();
        EXPECT_EQ(Events(), SavesIntoFolders(1, 2));
        for (const std::string& problem : next.AfterCompletedRun(ReadFolder(Copies(0)), -1, true))
            ADD_FAILURE() << problem;
    }
}

// The second destination's folder is compared with the first's on a worker
// (their opening for the identity, their long paths, a marker when the two
// identities agree): each call of that comparison held in turn, the host
// answers all along, the window shows, and Skip ends that destination as a
// skipped one, before it asked or wrote anything, and once the held call
// returns neither folder holds anything new (no marker).
TEST_F(BackupOnTheWorker, SkipWhileTheFolderIsComparedKeepsTheHostAnsweringAndChangesNoFolder) {
    Prepare();
    Save();
    ASSERT_EQ(Events(), SavesIntoFolders(1, 2));
    // The second destination's folder opened for its identity.
    int opened = FirstCall("CreateFileA", Destination(1) + "\\");
    ASSERT_NE(opened, 0);
    std::vector<int> points = WorkerCallsBefore(1, FirstGenerationCalls().back());
    ASSERT_TRUE(Contains(points, opened)) << "the folders were compared on no worker";
    for (int call : points) {
        SCOPED_TRACE("held call " + std::to_string(call) + ", " + faults->Calls()[call - 1]);
        Prepare();
        FolderContent before = ReadFolder(Copies(1));
        Event release;
        faults->HoldCall(call, release.handle);
        ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
        bool pressed = false;
        watcher.onTick = [&](HWND window) {
            if (pressed || !faults->Holding()) return;
            pressed = true;
            PressSkip(window, SkipBy::Button);
        };
        HostAnswerCheck answers(host.GetMainWindowHandle());
        Save();
        answers.Stop();
        ASSERT_TRUE(pressed) << "the window never showed while the call was held";
        ASSERT_NO_FATAL_FAILURE(Release(release.handle));
        faults->HoldCall(0, nullptr);

        EXPECT_EQ(answers.Unanswered(), 0);
        EXPECT_LT(answers.SlowestMs(), 250u) << "the main window did not answer within a quarter of a second";
        EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                      ErrorBoxEvent(CopyFailedText(GenerationZero(1),
                                                                                   ERROR_CANCELLED)),
                                                      StatusEvent(BuiltIn(40013))}));
        EXPECT_EQ(ReadFolder(Copies(1)), before);
        for (int d = 0; d < 2; ++d)
            EXPECT_EQ(ListDirectory(Destination(d)), std::vector<std::string>{"SavedDBs"}) << "destination " << d;
    }
}

// The second destination's folder is missing and the user says Yes: each
// call of its creation held in turn (CreateDirectoryA among them) on a
// worker while the host answers.  Let go from the window, the folder is made
// and backed up to; skipped, the destination is reported as a skipped one and
// no copy or lock is made there.
TEST_F(BackupOnTheWorker, AHeldFolderCreationKeepsTheHostAnsweringAndCanBeSkipped) {
    Prepare();
    RemoveTree(Destination(1));
    // The calls made before the question, which the creation comes after.
    auto record = boxes->onBox;
    boxes->onBox = [this, record](const BoxRecord& box) {
        callsBeforeTheBox = static_cast<int>(faults->Calls().size());
        record(box);
    };
    Save();
    boxes->onBox = record;
    const int asked = callsBeforeTheBox;
    std::vector<std::string> question{
        BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(Copies(1)))};
    ASSERT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  question[0], StatusEvent(BackedUpText(1)),
                                                  StatusEvent(BuiltIn(40014))}));
    int created = FirstCall("CreateDirectoryA", Copies(1));
    ASSERT_NE(created, 0);
    std::vector<int> points = WorkerCallsBefore(1, asked);
    ASSERT_TRUE(Contains(points, created)) << "the folder was created on no worker";
    for (bool skip : {false, true}) {
        for (int call : points) {
            SCOPED_TRACE("held call " + std::to_string(call) + ", " + faults->Calls()[call - 1]);
            SCOPED_TRACE(skip ? "skipped" : "let go");
            Prepare();
            RemoveTree(Destination(1));
            Event release;
            faults->HoldCall(call, release.handle);
            ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
            bool acted = false;
            watcher.onTick = [&](HWND window) {
                if (acted || !faults->Holding()) return;
                acted = true;
                if (skip)
                    PressSkip(window, SkipBy::Button);
                else
                    SetEvent(release.handle);
            };
            HostAnswerCheck answers(host.GetMainWindowHandle());
            Save();
            answers.Stop();
            ASSERT_TRUE(acted) << "the window never showed while the call was held";
            if (skip) {
                ASSERT_NO_FATAL_FAILURE(Release(release.handle));
            }
            faults->HoldCall(0, nullptr);

            EXPECT_EQ(answers.Unanswered(), 0);
            EXPECT_LT(answers.SlowestMs(), 250u) << "the main window did not answer within a quarter of a second";
            std::string second = skip ? ErrorBoxEvent(CopyFailedText(GenerationZero(1), ERROR_CANCELLED))
                                      : StatusEvent(BackedUpText(1));
            EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                          question[0], second,
                                                          StatusEvent(BuiltIn(skip ? 40013 : 40014))}));
            FolderContent made;
            if (!skip) made[std::string(Stem) + "0"] = CopyOfAge(0);
            EXPECT_EQ(ReadFolder(Copies(1)), made);
        }
    }
}

// KeePass saves (on lock, say) while the first destination's copy is held
// and its window is up: the second run starts inside the first one's loop,
// waits for the folder the first run holds, saying so, and goes on once the
// first run's work there is done; the first run then ends as it began.  Each
// folder took both copies in the order the runs made them.
TEST_F(BackupOnTheWorker, ASaveFromInsideTheLoopWaitsForTheFolderTheFirstRunHoldsAndBothRunsRotate) {
    Prepare();
    // The second run's wait lasts until the first run's work is let go, however slow the machine.
    faults->LetPausesTakeTime();
    Event release;
    faults->HoldCopyPart(1, release.handle);
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    enum { Holding, Nested, Released, Done } stage = Holding;
    std::string waiting = BuiltIn(40045);
    watcher.onTick = [&](HWND window) {
        if (stage == Holding && faults->Holding()) {
            stage = Nested;
            WriteFile(databasePath, CopyOfAge(-1));
            Save();
            stage = Done;
        } else if (stage == Nested && GetDlgItem(window, IDC_PROGRESS_STAGE)) {
            char text[200] = "";
            GetDlgItemTextA(window, IDC_PROGRESS_STAGE, text, sizeof text);
            if (text != waiting) return;
            stage = Released;
            SetEvent(release.handle);
        }
    };
    Save();
    EXPECT_EQ(stage, Done);
    std::vector<std::string> oneRun = SavesIntoFolders(1, 2);
    std::vector<std::string> expected{oneRun.front()};
    expected.insert(expected.end(), oneRun.begin(), oneRun.end());
    expected.insert(expected.end(), oneRun.begin() + 1, oneRun.end());
    EXPECT_EQ(Events(), expected);
    const std::string stem = Stem;
    EXPECT_EQ(ReadFolder(Copies(0)), (FolderContent{{stem + "0", CopyOfAge(-1)}, {stem + "1", CopyOfAge(0)},
                                                    {stem + "2", CopyOfAge(1)}}));
    EXPECT_EQ(ReadFolder(Copies(1)), (FolderContent{{stem + "0", CopyOfAge(-1)}, {stem + "1", CopyOfAge(-1)},
                                                    {stem + "2", CopyOfAge(1)}}));
    EXPECT_EQ(host.DisplayedDialogs(), 0);
}

// KeePass unloads the plug-in (at exit, say) while a skipped worker still
// waits in a call: the worker's hold on the DLL keeps its code there until
// the worker has undone its work, and then the DLL goes.
TEST_F(BackupOnTheWorker, UnloadingWhileASkippedWorkerWaitsInACallDoesNotCrashAndLosesNothing) {
    Prepare();
    FolderContent before = ReadFolder(Copies(0));
    Event release;
    // The rename of generation 1, in the middle of the rotation.
    Save();
    std::vector<int> calls = FirstGenerationCalls();
    int held = 0;
    for (int n : calls)
        if (faults->Calls()[n - 1] == "MoveFileA" && !held) held = n;
    ASSERT_NE(held, 0);
    Prepare();
    faults->HoldCall(held, release.handle);
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    watcher.onTick = [&](HWND window) {
        if (faults->Holding()) PressSkip(window, SkipBy::Button);
    };
    Save();
    ASSERT_TRUE(faults->Holding()) << "the worker is not held";
    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, faults->HeldThread());
    ASSERT_NE(worker, nullptr);
    HMODULE module = loader.Module();
    ASSERT_NO_FATAL_FAILURE(StopPlugin());
    EXPECT_EQ(GetModuleHandleA("Quillvane.dll"), module) << "the DLL went while its worker runs";
    // The hooks go while the DLL is still there; the held call returns into the DLL's own code.
    faults.reset();
    SetEvent(release.handle);
    ASSERT_EQ(WaitForSingleObject(worker, WorkerEndMs), WAIT_OBJECT_0) << "the worker did not end";
    CloseHandle(worker);
    EXPECT_EQ(GetModuleHandleA("Quillvane.dll"), nullptr) << "the worker kept the DLL";
    EXPECT_EQ(ReadFolder(Copies(0)), before);
}

// The threads the DLL starts, through its import of CreateThread, each
// kept open so that a test can wait for it to end.  One at a time; the
// DLL starts its threads on the host's UI thread.
class ThreadStarts {
public:
    explicit ThreadStarts(HMODULE module)
        : hook_(module, "kernel32.dll", "CreateThread", reinterpret_cast<void*>(&Intercept)) {
        current_ = this;
    }
    ThreadStarts(const ThreadStarts&) = delete;
    ThreadStarts& operator=(const ThreadStarts&) = delete;
    ~ThreadStarts() {
        hook_ = ImportHook();
        current_ = nullptr;
        for (const Started& started : started_) CloseHandle(started.handle);
    }

    bool Installed() const { return hook_.Installed(); }
    size_t Count() const { return started_.size(); }
    DWORD Id(size_t n) const { return started_[n].id; }
    // True when thread `n` ended within `ms`.
    bool Ended(size_t n, DWORD ms) const { return WaitForSingleObject(started_[n].handle, ms) == WAIT_OBJECT_0; }

private:
    struct Started {
        HANDLE handle;
        DWORD id;
    };

    static HANDLE WINAPI Intercept(LPSECURITY_ATTRIBUTES security, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                                   LPVOID parameter, DWORD flags, LPDWORD id) {
        auto real = reinterpret_cast<decltype(&CreateThread)>(current_->hook_.Original());
        DWORD ownId = 0;
        HANDLE thread = real(security, stack, start, parameter, flags, id ? id : &ownId);
        HANDLE kept = nullptr;
        if (thread && DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &kept, SYNCHRONIZE, FALSE, 0))
            current_->started_.push_back({kept, id ? *id : ownId});
        return thread;
    }

    static ThreadStarts* current_;
    ImportHook hook_;
    std::vector<Started> started_;
};

ThreadStarts* ThreadStarts::current_ = nullptr;

class OneWorkerPerRun : public BackupOnTheWorker {
protected:
    OneWorkerPerRun() : BackupOnTheWorker(3) {}

    // The threads, other than the host's, that made calls; with `d`, only
    // the calls that named a file in destination `d`'s folder of copies.
    std::set<DWORD> WorkerThreads(int d = -1) const {
        std::set<DWORD> threads;
        const std::string inCopies = d < 0 ? std::string() : Copies(d) + "\\";
        for (size_t n = 0; n < faults->Calls().size(); ++n) {
            DWORD thread = faults->CallThreads()[n];
            if (thread == GetCurrentThreadId()) continue;
            for (const std::string& path : faults->Paths()[n])
                if (path.rfind(inCopies, 0) == 0) threads.insert(thread);
        }
        return threads;
    }
};

// Three destinations, the third one's folder missing or not: the run's
// comparisons, the folder's creation (after the question, which the worker
// waits through) and the three generations all run on one worker thread,
// which ends when the run is over.
TEST_F(OneWorkerPerRun, ARunWithoutASkipDoesAllItsStepsOnOneWorkerThatEndsWithTheRun) {
    for (bool thirdMissing : {false, true}) {
        SCOPED_TRACE(thirdMissing ? "the third folder missing" : "every folder there");
        Prepare();
        if (thirdMissing) RemoveTree(Destination(2));
        ThreadStarts starts(loader.Module());
        ASSERT_TRUE(starts.Installed());
        Save();

        std::vector<std::string> expected = SavesIntoFolders(1, 3);
        if (thirdMissing)
            expected.insert(expected.begin() + 3, BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES,
                                                           CreateQuestionText(Copies(2))));
        EXPECT_EQ(Events(), expected);
        ASSERT_EQ(starts.Count(), 1u) << "a run without a Skip started more than one worker";
        EXPECT_EQ(WorkerThreads(), std::set<DWORD>{starts.Id(0)});
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(WorkerThreads(d), std::set<DWORD>{starts.Id(0)}) << "destination " << d;
        if (thirdMissing) {
            int created = FirstCall("CreateDirectoryA", Copies(2));
            ASSERT_NE(created, 0);
            EXPECT_EQ(faults->CallThreads()[created - 1], starts.Id(0));
        }
        EXPECT_TRUE(starts.Ended(0, WorkerEndMs)) << "the worker outlived its run";
    }
}

// The first destination's copy held and skipped: its worker, left in the
// copy, ends on its own once the copy returns; the second and third
// destinations share one fresh worker, which ends with the run.
TEST_F(OneWorkerPerRun, ASkipLeavesItsWorkerBehindAndTheNextDestinationsShareAFreshOne) {
    Prepare();
    FolderContent before = ReadFolder(Copies(0));
    ThreadStarts starts(loader.Module());
    ASSERT_TRUE(starts.Installed());
    Event release;
    faults->HoldCopyPart(1, release.handle);
    ProgressWatcher watcher([this] { return host.DisplayedDialogs(); });
    bool pressed = false;
    watcher.onTick = [&](HWND window) {
        if (pressed || !faults->Holding()) return;
        pressed = true;
        PressSkip(window, SkipBy::Button);
    };
    Save();
    ASSERT_TRUE(pressed) << "the window never showed while the copy was held";
    ASSERT_EQ(starts.Count(), 2u) << "not one worker for the skipped step and one for the rest";
    EXPECT_EQ(faults->HeldThread(), starts.Id(0));
    EXPECT_TRUE(starts.Ended(1, WorkerEndMs)) << "the fresh worker outlived its run";
    EXPECT_FALSE(starts.Ended(0, 0)) << "the skipped worker ended inside its held copy";
    ASSERT_NO_FATAL_FAILURE(Release(release.handle));
    faults->HoldCopyPart(0, nullptr);

    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(GenerationZero(0), ERROR_CANCELLED)),
                                                  StatusEvent(BackedUpText(1)), StatusEvent(BackedUpText(2)),
                                                  StatusEvent(BuiltIn(40013))}));
    EXPECT_EQ(WorkerThreads(), (std::set<DWORD>{starts.Id(0), starts.Id(1)}));
    EXPECT_EQ(WorkerThreads(0), std::set<DWORD>{starts.Id(0)});
    for (int d = 1; d < 3; ++d) EXPECT_EQ(WorkerThreads(d), std::set<DWORD>{starts.Id(1)}) << "destination " << d;
    EXPECT_EQ(ReadFolder(Copies(0)), before);
}

}  // namespace
