// File operations on the plug-in's own files (generations and temporary
// copies), which a read-only attribute must not jam: an older version copied
// the database's attribute onto its generations.
#pragma once

#include <string>

// Copies the database to `target`, replacing it, and leaves the copy writable;
// its other attributes and its times are the database's.
bool CopyWritable(const char* database, const std::string& target);
// Deletes the file; one that is read-only is made writable first.  True when it was deleted.
bool DeleteOwnFile(const std::string& path);
// Renames `from` to `to`, replacing a file there only when `replace`; a
// read-only file in the way is made writable first.
bool MoveOwnFile(const std::string& from, const std::string& to, bool replace);
// Writes the file's data from the system's cache to the disk.  True when it is there.
bool FlushToDisk(const std::string& path);
