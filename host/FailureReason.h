// SPDX-License-Identifier: GPL-2.0-or-later
// Why something failed, under the text that says what failed: after one empty
// line the system's own description of the error, in the user's language,
// and on a line of its own the file it concerns when the text does not name
// it already.  The text itself stays as it is, so it can still be found first.
#pragma once

#include <windows.h>

#include <string>

// The system's description of a Win32 error, without its line end.
std::string SystemErrorText(DWORD error);
// `text` alone for ERROR_SUCCESS (no reason known).
std::string WithReason(const std::string& text, DWORD error, const std::string& file, const std::string& named);
