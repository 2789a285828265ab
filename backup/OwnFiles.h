// SPDX-License-Identifier: GPL-2.0-or-later
// File operations on the plug-in's own files (generations and temporary
// copies), which a read-only attribute must not jam: an older version copied
// the database's attribute onto its generations.
#pragma once

#include <string>

#include "files/FileSystem.h"

// Copies the database to `target`, replacing it, and leaves the copy writable;
// its other attributes and its times are the database's.
bool CopyWritable(FileSystem& files, const char* database, const std::string& target);
// Deletes the file; one that is read-only is made writable first.  True when it was deleted.
bool DeleteOwnFile(FileSystem& files, const std::string& path);
// Renames `from` to `to` with its data written through, replacing a file
// there only when `replace`; a read-only file in the way is made writable first.
bool MoveOwnFile(FileSystem& files, const std::string& from, const std::string& to, bool replace);
