// Shifting the numbered generations of one destination up by one.
#pragma once

void RotateBackups(int keepCount, const char* baseName);
