// SPDX-License-Identifier: GPL-2.0-or-later
// How a failure box gives its reason, from the rule the user is promised: the
// box's own text, one empty line, the system's description of the error (as
// FormatMessage gives it, without its line end), and the file it concerns on
// a line of its own when the text does not name that file.  A failure no
// call reported (ERROR_SUCCESS) has the box's text alone.  A status text,
// which is one line, gives the description after a space instead.
#pragma once

#include <windows.h>

#include <string>

std::string SystemText(DWORD error);
std::string WithReason(const std::string& text, DWORD error, const std::string& file = "");
std::string StatusWithReason(const std::string& text, DWORD error);
