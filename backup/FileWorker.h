// SPDX-License-Identifier: GPL-2.0-or-later
// A destination's file work (the folder's lock, the listing, the copy, its
// flush and the rotation) runs on a worker thread of its own, one destination
// at a time, while the UI thread waits in a message loop as a modal box does:
// KeePass repaints, its timers run, and the host counts a dialog as shown.
// When the work takes longer than about a second a progress window opens;
// its Skip ends the destination at once, and the worker, left to finish a
// call the network holds, undoes what it did then (see SkippableFiles.h).
//
// What crosses the threads, and who owns it:
// - The shared work block (in FileWorker.cpp) is owned by its two users, the
//   UI thread and the worker, through a count; the last to let go deletes it.
//   Its inputs are written before the worker starts and never change; its
//   outcome is written by the worker before it sets the block's event, and
//   read by the UI thread only after it saw the event, never after a Skip.
// - Its SkippableFiles: Skip is written by the UI thread, the stage and the
//   copied bytes by the worker, each an atomic read by the other.  Everything
//   else in it, and the NewGeneration that works through it, is the worker's.
// - A reference to this DLL, taken by the UI thread for the worker before it
//   starts and given back by the worker as its last act
//   (FreeLibraryAndExitThread): KeePass may unload the plug-in, or exit,
//   while a skipped worker waits in a call, and no code of it is gone.
// Nothing else crosses: the worker touches no host object, text or window;
// the host, the texts and the progress window are the UI thread's alone.
#pragma once

#include <windows.h>

#include <string>

#include "backup/ProgressView.h"
#include "backup/SkippableFiles.h"

struct DestinationWork {
    std::string baseName;
    int keepCount;
    std::string databasePath;
    // For the progress window: the destination's number and folder, its owner.
    int number;
    std::string folder;
    HWND owner;
};

struct DestinationOutcome {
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

// Makes the database generation 0 of one destination, as NewGeneration
// does, and returns when it is done or skipped.  UI thread only.
DestinationOutcome MakeGenerationOnWorker(const DestinationWork& work, ProgressView& view);
