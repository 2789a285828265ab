// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/FileWorker.h"

#include "backup/NewGeneration.h"
#include "files/FileSystem.h"
#include "host/ModalBox.h"

namespace {

constexpr DWORD WindowDelayMs = 1000;
constexpr DWORD RefreshMs = 100;

class SharedWork {
public:
    explicit SharedWork(const DestinationWork& work)
        : baseName_(work.baseName),
          keepCount_(work.keepCount),
          databasePath_(work.databasePath),
          files_(WindowsFiles()),
          done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    bool Ready() const { return done_ != nullptr; }
    void AddUser() { InterlockedIncrement(&users_); }
    void LetGo() {
        if (InterlockedDecrement(&users_) == 0) delete this;
    }

    // The worker's part.  The generation is closed (its temporary copy
    // removed, the lock given back) before the UI thread hears it is done.
    void Do() {
        try {
            NewGeneration generation(files_, baseName_, keepCount_);
            backedUp_ = generation.Make(databasePath_.c_str());
            failedFile_ = generation.FailedFile();
            lockInTheWay_ = generation.LockInTheWay();
        } catch (...) {
            backedUp_ = false;
        }
        SetEvent(done_);
    }

    // Whose reference the worker gives back as it ends.
    HMODULE module = nullptr;

    HANDLE Done() const { return done_; }
    SkippableFiles& Files() { return files_; }

    // Only once Done is set.
    DestinationOutcome Outcome() const {
        DestinationOutcome outcome;
        outcome.backedUp = backedUp_;
        outcome.heldByAnother = !backedUp_ && files_.Stage() == WorkStage::Waiting;
        outcome.failedFile = failedFile_;
        outcome.lockInTheWay = lockInTheWay_;
        if (!backedUp_) outcome.failure = files_.LastFailure();
        return outcome;
    }

private:
    ~SharedWork() { CloseHandle(done_); }

    LONG users_ = 1;
    const std::string baseName_;
    const int keepCount_;
    const std::string databasePath_;
    SkippableFiles files_;
    HANDLE done_;
    bool backedUp_ = false;
    std::string failedFile_;
    bool lockInTheWay_ = false;
};

// Lets go of the work and of the DLL; nothing of the DLL runs after this.
DWORD WINAPI WorkerMain(void* parameter) {
    SharedWork* work = static_cast<SharedWork*>(parameter);
    work->Do();
    HMODULE module = work->module;
    work->LetGo();
    FreeLibraryAndExitThread(module, 0);
}

// A reference to the module that holds this code, for the worker to keep.
HMODULE ReferenceThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&WorkerMain), &module);
    return module;
}

// True when the worker runs, holding its share of the work and the DLL.
bool StartWorker(SharedWork& work) {
    work.module = ReferenceThisModule();
    if (!work.module) return false;
    work.AddUser();
    HANDLE thread = CreateThread(nullptr, 0, &WorkerMain, &work, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
        return true;
    }
    work.LetGo();
    FreeLibrary(work.module);
    return false;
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

DestinationOutcome MakeGenerationOnWorker(const DestinationWork& destination, ProgressView& view) {
    SharedWork* work = new SharedWork(destination);
    struct LetGo {
        SharedWork* work;
        ~LetGo() { work->LetGo(); }
    } letGo{work};
    // Without an event or a thread the work is done here, as it was before threads.
    if (!work->Ready() || !StartWorker(*work)) {
        work->Do();
        return work->Outcome();
    }
    DisplayedDialog shown;
    if (!MessageLoop(*work, destination, view).WaitForTheWork()) return Skipped(*work);
    return work->Outcome();
}
