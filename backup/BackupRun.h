// SPDX-License-Identifier: GPL-2.0-or-later
// One backup of the database into every destination.
#pragma once

#include "backup/ProgressView.h"

// `progress` shows a destination whose file work takes long.
void RunBackup(bool showResult, const char* databasePath, const char* prefix, ProgressView& progress);
