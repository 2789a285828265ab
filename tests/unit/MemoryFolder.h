// SPDX-License-Identifier: GPL-2.0-or-later
// A file system kept in memory, with Windows' rules for the calls a backup
// run makes (a move never replaces, a read-only file is neither replaced nor
// deleted nor opened as a lock, names match without regard to letter case), that can fail any one
// call, stop every call from one on (as a killed run or a pulled-out stick
// would), or throw from one.  Calls are numbered from 1.  A lock is a file
// that is there while it is held; closing it deletes it, also when the
// closing call fails or stops, as the end of a process would.
//
// Beside files it holds folders, which a move renames as it renames a file
// and which no copy, delete or flush takes, and every name has attributes, a
// read-only one refusing to be written.  Another program can hold a file
// open: shared with nobody, every call on it fails while it is held; shared
// with everything, a delete leaves it pending, its name still there and every
// call on it failing, until the holder lets it go.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "tests/oracle/CopyOracle.h"

class MemoryFolder final : public FileSystem {
public:
    enum class Fault { None, Fail, Stop, Throw };

    // Files of `folder` (names without the folder) in the folder C:\Backups.
    void Put(const FolderFiles& files);
    void PutFile(const std::string& path, const std::string& content, long long written,
                 DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);
    // A folder of that name in C:\Backups; Files() gives it as FolderContent.
    void PutFolder(const std::string& name);
    static const char FolderContent[];
    FolderFiles Files() const;  // of C:\Backups

    // Another program opens the file at `path` (in C:\Backups when it has no
    // folder), sharing it with nobody or with everything; the number to let it go by.
    int Hold(const std::string& path, bool sharedWithEverything);
    void LetGo(int hold);

    void Arm(Fault fault, int call, DWORD error = ERROR_SUCCESS);
    int Calls() const { return calls_; }
    // Calls on a file of the folder other than its lock file made while no
    // lock of the folder was held, since the last Arm.
    int CallsWithoutALock() const { return callsWithoutALock_; }
    // The time Pause was asked to wait since the last Arm; `onPause` runs at each pause.
    DWORD Paused() const { return paused_; }
    std::function<void()> onPause;

    FileResult Copy(const char* from, const char* to) override;
    FileResult Attributes(const char* path, DWORD& attributes) override;
    FileResult SetAttributes(const char* path, DWORD attributes) override;
    FileResult Move(const char* from, const char* to) override;
    FileResult MoveEx(const char* from, const char* to, DWORD flags) override;
    FileResult Delete(const char* path) override;
    FileResult Flush(const char* path) override;
    FileResult Find(const char* pattern, std::vector<FoundFile>& found) override;
    FileResult OpenLock(const char* path, UniqueFile& lock) override;
    // Paths here are full already, and the folder proves nothing of its
    // identity: no marker or folder is created, and no file id told, as on
    // some file servers.
    FileResult CreateMarker(const char* path, UniqueFile& marker) override;
    FileResult CreateFolder(const char* path) override;
    FileResult ReadFileId(const char* path, FileId& id) override;
    FileResult ResolvePath(const char* path, std::string& resolved) override;
    void Pause(DWORD milliseconds) override;

    static const char Folder[];

private:
    struct File {
        std::string path;
        std::string content;
        long long written;
        DWORD attributes;
        int holdsSharingNothing = 0;
        int holdsSharingEverything = 0;
        bool deletePending = false;
    };
    // The failure a call on `file` gives while it is held or deleted.
    std::optional<FileResult> Blocked(const File* file) const;
    // The failure this call is to give, having no effect; nothing when it runs.
    std::optional<FileResult> Faulted(bool isLook = false);
    // Notes a call on `path` for CallsWithoutALock.
    void Touch(const std::string& path);
    File* Lookup(const std::string& path);
    FileResult Rename(const char* from, const char* to, bool replace);
    // A lock is closed as the end of its process would close it.
    FileResult Close(HANDLE lock) override;

    std::map<std::string, File> files_;  // by upper-case path
    std::map<UINT_PTR, std::string> locks_;  // the upper-case path of each lock held, by handle
    UINT_PTR lastHandle_ = 0;
    // The upper-case path of each file another program holds, and how, by hold.
    std::map<int, std::pair<std::string, bool>> holds_;
    int lastHold_ = 0;
    int calls_ = 0;
    int callsWithoutALock_ = 0;
    DWORD paused_ = 0;
    Fault fault_ = Fault::None;
    int faultCall_ = 0;
    DWORD error_ = ERROR_SUCCESS;
};

// One destination's part of a backup run into MemoryFolder::Folder, the
// base name Backup_of_Passwords.kdb-, of a database holding the copy of `age`.
// True when it reports success.
bool BackUpInto(MemoryFolder& folder, int keepCount, int age);
