// SPDX-License-Identifier: GPL-2.0-or-later
// Creating a missing destination folder with its missing parents.
#pragma once

#include <string>

#include "files/FileSystem.h"

// Creates each missing folder of an absolute path, the outermost first; a
// drive, a UNC path's server and share and a leading backslash are taken as
// they are.  Double-byte aware.  A relative path creates nothing.  Succeeds
// when the path is a folder afterwards; else fails with why the last folder
// could not be created (ERROR_SUCCESS when that creation gave no reason).
FileResult CreateFolderTree(FileSystem& files, const std::string& path);
