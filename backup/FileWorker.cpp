// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/FileWorker.h"

#include <atomic>
#include <utility>

#include "backup/FolderTree.h"
#include "backup/NewGeneration.h"
#include "files/FileSystem.h"
#include "host/ModalBox.h"

namespace {

constexpr DWORD WindowDelayMs = 1000;
constexpr DWORD RefreshMs = 100;

class SharedWork {
public:
    explicit SharedWork(const DestinationWork& work)
        : work_(work), files_(WindowsFiles()), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    bool Ready() const { return done_ != nullptr; }
    void AddUser() { InterlockedIncrement(&users_); }
    void LetGo() {
        if (InterlockedDecrement(&users_) == 0) delete this;
    }

    // The worker's part.  A generation is closed (its temporary copy
    // removed, the lock given back) before the UI thread hears it is done.
    void Do() {
        try {
            DoTheStep();
        } catch (...) {
            outcome_.backedUp = false;
        }
        SetEvent(done_);
    }

    HANDLE Done() const { return done_; }
    SkippableFiles& Files() { return files_; }

    // Only once Done is set.
    const DestinationOutcome& Outcome() const {
        return outcome_;
    }

private:
    ~SharedWork() { CloseHandle(done_); }

    void DoTheStep() {
        switch (work_.step) {
            case DestinationStep::CompareFolder: return CompareFolder();
            case DestinationStep::CreateFolder: return CreateFolder();
            case DestinationStep::MakeGeneration: return MakeGeneration();
        }
    }

    // The first folder visited that is this one; none when a call fails.
    // The identities go to the outcome first, so that even a comparison
    // broken off gives every one of them back.
    void CompareFolder() {
        outcome_.identity = std::move(work_.identity);
        outcome_.visited = std::move(work_.visited);
        for (VisitedFolder& visited : outcome_.visited) {
            if (visited.folder.IsSameFolder(files_, outcome_.identity)) {
                outcome_.sameAs = visited.number;
                break;
            }
        }
    }

    void CreateFolder() {
        FileResult made = CreateFolderTree(files_, work_.directory);
        outcome_.folderMade = static_cast<bool>(made);
        outcome_.failure = {made.Error(), work_.directory};
    }

    void MakeGeneration() {
        NewGeneration generation(files_, work_.baseName, work_.keepCount);
        outcome_.backedUp = generation.Make(work_.databasePath.c_str());
        outcome_.failedFile = generation.FailedFile();
        outcome_.lockInTheWay = generation.LockInTheWay();
        if (outcome_.backedUp) return;
        outcome_.heldByAnother = files_.Stage() == WorkStage::Waiting;
        outcome_.failure = files_.LastFailure();
    }

    LONG users_ = 1;
    DestinationWork work_;
    SkippableFiles files_;
    HANDLE done_;
    DestinationOutcome outcome_;
};

// A reference to the module that holds this code, for a worker to keep.
HMODULE ReferenceThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ReferenceThisModule),
                       &module);
    return module;
}

}  // namespace

// One worker thread, shared by its two users through a count: the run's
// FileWorker hands it one step at a time, or tells it to end; the thread
// takes each step, and ends once told to and no step waits.
class WorkerThread {
public:
    // Null when no thread could be started.
    static WorkerThread* Start() {
        WorkerThread* thread = new WorkerThread();
        if (thread->next_ && thread->Run()) return thread;
        thread->LetGo();
        return nullptr;
    }

    // The worker takes a share of `work` with it.
    void Hand(SharedWork& work) {
        work.AddUser();
        step_ = &work;
        SetEvent(next_);
    }

    void TellToEnd() {
        ending_ = true;
        SetEvent(next_);
    }

    void AddUser() { InterlockedIncrement(&users_); }
    void LetGo() {
        if (InterlockedDecrement(&users_) == 0) delete this;
    }

private:
    WorkerThread() : next_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~WorkerThread() {
        if (next_) CloseHandle(next_);
    }

    // True when the thread runs, holding its share and a reference to the DLL.
    bool Run() {
        module_ = ReferenceThisModule();
        if (!module_) return false;
        AddUser();
        HANDLE started = CreateThread(nullptr, 0, &WorkerThread::Main, this, 0, nullptr);
        if (started) {
            CloseHandle(started);
            return true;
        }
        LetGo();
        FreeLibrary(module_);
        return false;
    }

    // Null once told to end with no step left.  The step and the end are
    // looked at before every wait, so a wake-up for both is not lost.
    SharedWork* NextStep() {
        for (;;) {
            if (SharedWork* work = step_.exchange(nullptr)) return work;
            if (ending_) return nullptr;
            WaitForSingleObject(next_, INFINITE);
        }
    }

    // Lets go of the work, itself and the DLL; nothing of the DLL runs after this.
    static DWORD WINAPI Main(void* parameter) {
        WorkerThread* thread = static_cast<WorkerThread*>(parameter);
        while (SharedWork* work = thread->NextStep()) {
            work->Do();
            work->LetGo();
        }
        HMODULE module = thread->module_;
        thread->LetGo();
        FreeLibraryAndExitThread(module, 0);
    }

    LONG users_ = 1;
    const HANDLE next_;
    std::atomic<SharedWork*> step_{nullptr};
    std::atomic<bool> ending_{false};
    HMODULE module_ = nullptr;
};

namespace {

// True when the worker, started here if there is none, has the work.
bool Handed(WorkerThread*& thread, SharedWork& work) {
    if (!thread) thread = WorkerThread::Start();
    if (!thread) return false;
    thread->Hand(work);
    return true;
}

class MessageLoop {
public:
    MessageLoop(SharedWork& work, const DestinationWork& destination, ProgressView& view)
        : work_(work), destination_(destination), view_(view), started_(GetTickCount()) {}

    // True when the work ended, false when the user (or WM_QUIT) skipped it.
    bool WaitForTheWork() {
        bool done = false;
        while (!done && !view_.SkipChosen() && !quit_) {
            DWORD woke = MsgWaitForMultipleObjectsEx(1, &doneEvent_, Timeout(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woke == WAIT_OBJECT_0) done = true;
            else if (woke == WAIT_OBJECT_0 + 1) Pump();
            else if (woke == WAIT_FAILED) done = WaitForSingleObject(doneEvent_, RefreshMs) == WAIT_OBJECT_0;
            ShowProgress();
        }
        view_.Close();
        // The quit goes on to the loop that is to end, as a modal box passes it on.
        if (quit_) PostQuitMessage(static_cast<int>(quitCode_));
        return done;
    }

private:
    DWORD Elapsed() const { return GetTickCount() - started_; }

    DWORD Timeout() const {
        if (view_.IsOpen()) return RefreshMs;
        return Elapsed() >= WindowDelayMs ? 0 : WindowDelayMs - Elapsed();
    }

    void Pump() {
        MSG message;
        while (!quit_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit_ = true;
                quitCode_ = message.wParam;
            } else if (!view_.TakeMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }

    void ShowProgress() {
        if (!view_.IsOpen() && Elapsed() >= WindowDelayMs)
            view_.Open(destination_.owner, destination_.number, destination_.folder);
        const SkippableFiles& files = work_.Files();
        if (view_.IsOpen()) view_.Show(files.Stage(), files.CopiedBytes(), files.BytesToCopy());
    }

    SharedWork& work_;
    const DestinationWork& destination_;
    ProgressView& view_;
    HANDLE doneEvent_ = work_.Done();
    const DWORD started_;
    bool quit_ = false;
    WPARAM quitCode_ = 0;
};

// A Skip after the copy was put in place comes too late: the destination is
// backed up, and the worker drops what goes and gives the lock back alone.
DestinationOutcome Skipped(SharedWork& work) {
    DestinationOutcome outcome;
    outcome.heldByAnother = work.Files().Stage() == WorkStage::Waiting;
    outcome.skipped = work.Files().Skip();
    outcome.backedUp = !outcome.skipped;
    if (outcome.skipped) outcome.failure.error = ERROR_CANCELLED;
    return outcome;
}

}  // namespace

FileWorker::~FileWorker() { EndTheWorker(); }

DestinationOutcome FileWorker::Do(const DestinationWork& destination, ProgressView& view) {
    SharedWork* work = new SharedWork(destination);
    struct LetGo {
        SharedWork* work;
        ~LetGo() { work->LetGo(); }
    } letGo{work};
    // Without an event or a thread the work is done here, as it was before threads.
    if (!work->Ready() || !Handed(thread_, *work)) {
        work->Do();
        return work->Outcome();
    }
    DisplayedDialog shown;
    if (MessageLoop(*work, destination, view).WaitForTheWork()) return work->Outcome();
    // The worker may be held in a call: it ends once out, and the next step has a fresh one.
    DestinationOutcome skipped = Skipped(*work);
    EndTheWorker();
    return skipped;
}

void FileWorker::EndTheWorker() {
    if (!thread_) return;
    thread_->TellToEnd();
    thread_->LetGo();
    thread_ = nullptr;
}
