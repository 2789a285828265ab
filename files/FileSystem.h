// SPDX-License-Identifier: GPL-2.0-or-later
// The file-system calls a backup run makes, behind one thin interface: the
// plug-in uses Windows' own calls, and a test can run a rotation on a folder
// kept in memory, failing or stopping any call it likes.  Each call behaves
// as the Win32 call it is named after and returns what it did, its error
// with it; a value it reads comes back through its last parameter and means
// something only when the call succeeded.  Nothing crosses the interface
// through GetLastError, and an open file leaves it only as a UniqueFile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What one call did: succeeded, or failed with a Win32 error code.  The two
// are kept apart, as a failing Win32 call may leave no error code at all.
class FileResult {
public:
    static FileResult Done() { return FileResult(true, ERROR_SUCCESS); }
    static FileResult Failed(DWORD error) { return FileResult(false, error); }

    explicit operator bool() const { return succeeded_; }
    // ERROR_SUCCESS after a success.
    DWORD Error() const { return error_; }
    bool FailedWith(DWORD error) const { return !succeeded_ && error_ == error; }

private:
    FileResult(bool succeeded, DWORD error) : succeeded_(succeeded), error_(error) {}

    bool succeeded_;
    DWORD error_;
};

class FileSystem;

// A file that a FileSystem opened, closed by that file system when this goes:
// every path closes it by construction.  Empty when nothing is open.
class UniqueFile {
public:
    UniqueFile() = default;
    UniqueFile(UniqueFile&& other) noexcept;
    UniqueFile& operator=(UniqueFile&& other) noexcept;
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    // A failing close ends the file all the same, as the process's end would.
    ~UniqueFile();

    bool IsOpen() const { return owner_ != nullptr; }
    // Closes the file now; it is no longer open whatever the result.
    FileResult Close();

private:
    friend class FileSystem;
    UniqueFile(FileSystem& owner, HANDLE handle) : owner_(&owner), handle_(handle) {}

    FileSystem* owner_ = nullptr;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// What a file system tells of a file's or folder's identity: its volume's
// serial number and its id there, 128 bits where the system gives them, else
// the 64-bit file index in `low`.  Either may be 0, or equal for another
// volume or file (a cloned disk, a file server, each root of some Unix file
// systems under Wine), so two equal identities only suggest one folder.
struct FileId {
    ULONGLONG volume;
    ULONGLONG low;
    ULONGLONG high;

    bool operator==(const FileId& other) const {
        return volume == other.volume && low == other.low && high == other.high;
    }
};

struct FoundFile {
    std::string name;  // without the folder
    FILETIME lastWritten;
    DWORD attributes;  // FILE_ATTRIBUTE_DIRECTORY for a folder
};

// Hears how far a copy has come, and may stop it.
class CopyProgress {
public:
    // After each part written: true goes on; false stops the copy, which then
    // fails with ERROR_REQUEST_ABORTED and leaves no part of `to` behind.
    virtual bool Copied(ULONGLONG done, ULONGLONG total) = 0;

protected:
    ~CopyProgress() = default;
};

class FileSystem {
public:
    virtual FileResult Copy(const char* from, const char* to) = 0;  // replacing `to`
    // Copy, telling `progress` as it goes, where the file system can; one
    // that cannot tell copies all the same.
    virtual FileResult CopyWithProgress(const char* from, const char* to, CopyProgress& progress) {
        static_cast<void>(progress);
        return Copy(from, to);
    }
    virtual FileResult Attributes(const char* path, DWORD& attributes) = 0;
    virtual FileResult SetAttributes(const char* path, DWORD attributes) = 0;
    virtual FileResult Move(const char* from, const char* to) = 0;  // never replacing `to`
    virtual FileResult MoveEx(const char* from, const char* to, DWORD flags) = 0;
    virtual FileResult Delete(const char* path) = 0;
    // Writes the file's data from the system's cache to the disk.  The file is
    // opened with every kind of sharing, so a scanner that holds it does not
    // make this fail.
    virtual FileResult Flush(const char* path) = 0;
    // Everything matching `pattern` (a folder, a backslash and a name with *
    // or ?) in `found`, files, folders and whatever else the folder holds,
    // each with its attributes; never "." or "..".  Succeeds when the listing
    // is complete: a pattern that matches nothing, in a folder that may not
    // exist, is a complete empty listing.
    virtual FileResult Find(const char* pattern, std::vector<FoundFile>& found) = 0;
    // Opens the file at `path` as a lock, creating it when it is missing: shared
    // with nobody, and deleted when closed or when the process ends.  A lock
    // that someone holds fails with ERROR_SHARING_VIOLATION.
    virtual FileResult OpenLock(const char* path, UniqueFile& lock) = 0;
    // Creates a file at `path` where none may be yet: shared with nobody, and
    // deleted when closed or when the process ends.  A name that is taken
    // fails with ERROR_FILE_EXISTS.
    virtual FileResult CreateMarker(const char* path, UniqueFile& marker) = 0;
    virtual FileResult CreateFolder(const char* path) = 0;
    // The identity of the file or folder at `path`.
    virtual FileResult ReadFileId(const char* path, FileId& id) = 0;
    // The full path of `path` as the file system resolves it: `.` and `..`
    // removed, `/` turned into `\`, trailing dots and blanks dropped, and short
    // names expanded as far as the path exists.
    virtual FileResult ResolvePath(const char* path, std::string& resolved) = 0;
    // Waits between two tries at a lock.
    virtual void Pause(DWORD milliseconds) = 0;

protected:
    ~FileSystem() = default;

    // For the file systems themselves: a handle one of them opened, owned.
    UniqueFile Own(HANDLE handle) { return UniqueFile(*this, handle); }

private:
    friend class UniqueFile;
    // Closes a handle that Own wrapped.
    virtual FileResult Close(HANDLE handle) = 0;
};

// Windows' own file system.
FileSystem& WindowsFiles();
