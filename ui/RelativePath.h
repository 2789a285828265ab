// SPDX-License-Identifier: GPL-2.0-or-later
// Offering %KEEPASSDIR% and %DBDIR% forms for typed paths.
#pragma once

#include <windows.h>

// Shows `text` in the control, in its relative form when the user agrees;
// true when the question was asked.
bool OfferRelativePath(HWND dialog, const char* text, int controlId);
