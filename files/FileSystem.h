// The file-system calls a backup run makes, behind one thin interface: the
// plug-in uses Windows' own calls, and a test can run a rotation on a folder
// kept in memory, failing or stopping any call it likes.  Each call behaves
// as the Win32 call it is named after and leaves its error in GetLastError.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct FoundFile {
    std::string name;  // without the folder
    FILETIME lastWritten;
};

class FileSystem {
public:
    virtual BOOL Copy(const char* from, const char* to) = 0;  // replacing `to`
    virtual DWORD Attributes(const char* path) = 0;
    virtual BOOL SetAttributes(const char* path, DWORD attributes) = 0;
    virtual BOOL Move(const char* from, const char* to) = 0;  // never replacing `to`
    virtual BOOL MoveEx(const char* from, const char* to, DWORD flags) = 0;
    virtual BOOL Delete(const char* path) = 0;
    // Writes the file's data from the system's cache to the disk.  The file is
    // opened with every kind of sharing, so a scanner that holds it does not
    // make this fail.
    virtual BOOL Flush(const char* path) = 0;
    // The files matching `pattern` (a folder, a backslash and a name with * or
    // ?) in `found`.  True when the listing is complete; a pattern that matches
    // nothing, in a folder that may not exist, is a complete empty listing.
    virtual bool Find(const char* pattern, std::vector<FoundFile>& found) = 0;
    // Opens the file at `path` as a lock, creating it when it is missing: shared
    // with nobody, and deleted when closed or when the process ends.  A lock
    // that someone holds gives INVALID_HANDLE_VALUE and ERROR_SHARING_VIOLATION.
    virtual HANDLE OpenLock(const char* path) = 0;
    virtual BOOL CloseLock(HANDLE lock) = 0;
    // Waits between two tries at a lock.
    virtual void Pause(DWORD milliseconds) = 0;

protected:
    ~FileSystem() = default;
};

// Windows' own file system.
FileSystem& WindowsFiles();
