// Offering %KEEPASSDIR% and %DBDIR% forms for typed paths.
#pragma once

#include <windows.h>

void OfferRelativePath(HWND dialog, const char* text, int controlId);
