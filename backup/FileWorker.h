// SPDX-License-Identifier: GPL-2.0-or-later
// A run's file work runs on one worker thread of the run's own, one step at
// a time, one destination at a time, while the UI thread waits in a message
// loop as a modal box does: KeePass repaints, its timers run, and the host
// counts a dialog as shown.  The steps, in the order a run takes them: the
// comparison of the folder with those backed up before (its identity, its
// long path, a marker), the creation of a missing folder once the user said
// Yes, and the generation (the folder's lock, the listing, the copy, its
// flush and the rotation).  What stays on the UI thread between them is the
// host's: its check that the folder exists, and the question.
// When a step takes longer than about a second a progress window opens;
// its Skip ends the destination at once, and the worker, left to finish a
// call the network holds, undoes what it did then (see SkippableFiles.h).
//
// What crosses the threads, and who owns it:
// - The worker thread's block (WorkerThread, in FileWorker.cpp) is owned by
//   the run's FileWorker and the thread, through a count; the last to let go
//   deletes it.  The FileWorker starts the thread at the run's first step,
//   hands it each step through the block and tells it to end when the run
//   ends (its destructor, on every path) or after a Skip: a skipped worker
//   may be held in a call, so it is left to finish that step and end alone,
//   and the run's next step starts a fresh one.  A run started inside this
//   run's loop has a FileWorker of its own, never this run's worker.
// - Each step's work block (SharedWork) is owned by the UI thread and the
//   worker, through a count, in the same way.  Its inputs are copied into it
//   before it is handed over and are the worker's from then on; its outcome
//   is written by the worker before it sets the block's event, and read by
//   the UI thread only after it saw the event, never after a Skip.
// - The identities of the folders visited so far go in as the block's own
//   copy, and come back in the outcome with what the worker read of them;
//   after a Skip the UI thread keeps the ones it had.
// - Its SkippableFiles: Skip is written by the UI thread, the stage and the
//   copied bytes by the worker, each an atomic read by the other.  Everything
//   else in it, and the NewGeneration that works through it, is the worker's.
// - A reference to this DLL, taken by the UI thread for each worker thread
//   before it starts and given back by the thread as its last act
//   (FreeLibraryAndExitThread): KeePass may unload the plug-in, or exit,
//   while a skipped worker waits in a call, and no code of it is gone.
// Nothing else crosses: the worker touches no host object, text or window;
// the host, the texts and the progress window are the UI thread's alone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "backup/FolderIdentity.h"
#include "backup/ProgressView.h"
#include "backup/SkippableFiles.h"

// A folder backed up to earlier in the run, with its destination's number.
struct VisitedFolder {
    FolderIdentity folder;
    int number;
};

enum class DestinationStep { CompareFolder, CreateFolder, MakeGeneration };

struct DestinationWork {
    DestinationStep step;
    // CompareFolder: the destination's folder and those visited before it.
    FolderIdentity identity;
    std::vector<VisitedFolder> visited;
    // CreateFolder: the folder the copies go into.
    std::string directory;
    // MakeGeneration.
    std::string baseName;
    int keepCount;
    std::string databasePath;
    // For the progress window: the destination's number and folder, its owner.
    int number;
    std::string folder;
    HWND owner;
};

struct DestinationOutcome {
    // CompareFolder: the number of the destination whose folder this is, or
    // -1; and the identities, with what the comparison read of them.
    int sameAs = -1;
    FolderIdentity identity{std::string()};
    std::vector<VisitedFolder> visited;
    // CreateFolder: the folder is there afterwards.
    bool folderMade = false;
    bool backedUp = false;
    bool skipped = false;
    // The folder's lock never came free: another run held it all the wait.
    bool heldByAnother = false;
    // Something at the lock's name could not be the lock.
    bool lockInTheWay = false;
    // After a failure: the file the failing step was about.
    std::string failedFile;
    // Why, when a call said so; ERROR_CANCELLED after a Skip.
    FileFailure failure;
};

class WorkerThread;

// A run's worker: started at the run's first step, told to end when the
// run's FileWorker goes, and after a Skip.  UI thread only.
class FileWorker {
public:
    FileWorker() = default;
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;
    ~FileWorker();

    // Does one step of a destination's work (the generation as NewGeneration
    // makes it) and returns when it is done or skipped.
    DestinationOutcome Do(const DestinationWork& work, ProgressView& view);

private:
    // Tells the worker to end once it is out of its step, and lets go of it.
    void EndTheWorker();

    WorkerThread* thread_ = nullptr;
};
