// SPDX-License-Identifier: GPL-2.0-or-later
// What a run shows while a destination's file work takes long: the window
// (in the user-interface layer) is handed the figures, the run asks it
// whether the user chose to skip.  Everything here is the UI thread's.
#pragma once

#include <windows.h>

#include <string>

#include "backup/SkippableFiles.h"

class ProgressView {
public:
    // Shows the window, modal over `owner`, for destination `number` (counted
    // as the status texts count it) in `folder`.
    virtual void Open(HWND owner, int number, const std::string& folder) = 0;
    virtual bool IsOpen() const = 0;
    // `total` is 0 while the copy has not told its size.
    virtual void Show(WorkStage stage, ULONGLONG copied, ULONGLONG total) = 0;
    // True once the user chose Skip, Escape or the close box.
    virtual bool SkipChosen() const = 0;
    // Gives the window its keyboard messages; true when it took this one.
    virtual bool TakeMessage(MSG& message) = 0;
    // Gives the owner back and forgets a Skip, which was for one destination.
    virtual void Close() = 0;

protected:
    ~ProgressView() = default;
};
