/*
 * Answers the file calls of a backup run from two maps, files_ keyed by upper-case path and locks_
 * keyed by handle. Apart from the lock calls and Pause, an operation first goes through Touch,
 * which notes whether the folder was locked, then through Faulted, which numbers the call and
 * decides whether it takes effect, and only then reaches files_. Arm sets the fault and zeroes the
 * counters, so it belongs right before the run to be measured. Put and PutFile fill the folder and
 * Files reads it back without being numbered as calls.
 */
#include "tests/unit/MemoryFolder.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "backup/NewGeneration.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// * for any run of characters, ? for one.
bool Matches(const char* mask, const char* name) {
    if (!*mask) return !*name;
    // The star first stands for nothing, then takes one character and tries again. For A*C and
    // ABC, C fails against B, the star takes B, and C then matches C.
    if (*mask == '*') return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
    if (!*name) return false;
    return (*mask == '?' || *mask == *name) && Matches(mask + 1, name + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

const char MemoryFolder::Folder[] = "C:\\Backups";

void MemoryFolder::Put(const FolderFiles& files) {
    // The older a copy, the earlier it was written.
    for (const auto& [name, content] : files) {
        // An age of 3 gives the time 999997 and an age of -1 gives 1000001, so a lower age is a
        // later time. Content without an age gets 0.
        std::optional<int> age = AgeOf(content);
        PutFile(std::string(Folder) + "\\" + name, content, age ? 1000000 - *age : 0);
    }
}

void MemoryFolder::PutFile(const std::string& path, const std::string& content, long long written) {
    files_[Upper(path)] = {path, content, written, FILE_ATTRIBUTE_ARCHIVE};
}

FolderFiles MemoryFolder::Files() const {
    FolderFiles files;
    // sizeof counts the ten characters of Folder and its ending null, 11 in all, which is also the
    // length of the folder with its backslash. The substr therefore starts at the bare file name.
    for (const auto& [key, file] : files_)
        if (FolderOf(file.path) == Folder) files[file.path.substr(sizeof Folder)] = file.content;
    return files;
}

void MemoryFolder::Arm(Fault fault, int call, DWORD error) {
    calls_ = 0;
    callsWithoutALock_ = 0;
    paused_ = 0;
    fault_ = fault;
    faultCall_ = call;
    error_ = error;
}

bool MemoryFolder::Faulted(bool isLook) {
    ++calls_;
    if (fault_ == Fault::None || calls_ < faultCall_) return false;
    // With call 3 armed, Stop fails calls 3, 4 and all later ones, while Fail and Throw act on
    // call 3 alone, so whatever the run does next to recover goes through.
    if (fault_ == Fault::Stop) {
        SetLastError(ERROR_NOT_READY);
        return true;
    }
    if (calls_ != faultCall_) return false;
    if (fault_ == Fault::Throw) throw std::bad_alloc();
    // A look that finds nothing has answered, not failed.
    if (isLook && error_ == ERROR_FILE_NOT_FOUND) return false;
    SetLastError(error_);
    return true;
}

void MemoryFolder::Touch(const std::string& path) {
    const std::string folder = FolderOf(Upper(path));
    if (folder != Upper(Folder)) return;
    // Lock paths are kept in upper case, so they compare with the upper-case folder. A lock on any
    // file name in the folder will do.
    for (const auto& [handle, lock] : locks_)
        if (FolderOf(lock) == folder) return;
    ++callsWithoutALock_;
}

MemoryFolder::File* MemoryFolder::Lookup(const std::string& path) {
    auto file = files_.find(Upper(path));
    return file == files_.end() ? nullptr : &file->second;
}

BOOL MemoryFolder::Fails(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL MemoryFolder::Copy(const char* from, const char* to) {
    // Only the target is noted, because the source may lie outside the folder, as the database in
    // BackUpInto does.
    Touch(to);
    if (Faulted()) return FALSE;
    File* source = Lookup(from);
    if (!source) return Fails(ERROR_FILE_NOT_FOUND);
    File* target = Lookup(to);
    if (target && (target->attributes & FILE_ATTRIBUTE_READONLY)) return Fails(ERROR_ACCESS_DENIED);
    File copy = *source;
    copy.path = to;
    files_[Upper(to)] = copy;
    return TRUE;
}

DWORD MemoryFolder::Attributes(const char* path) {
    Touch(path);
    if (Faulted()) return INVALID_FILE_ATTRIBUTES;
    File* file = Lookup(path);
    if (!file) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return file->attributes;
}

BOOL MemoryFolder::SetAttributes(const char* path, DWORD attributes) {
    Touch(path);
    if (Faulted()) return FALSE;
    File* file = Lookup(path);
    if (!file) return Fails(ERROR_FILE_NOT_FOUND);
    file->attributes = attributes;
    return TRUE;
}

// Does the work of both Move and MoveEx, which have already called Touch and Faulted, so a move
// counts as one call.
BOOL MemoryFolder::Rename(const char* from, const char* to, bool replace) {
    File* source = Lookup(from);
    if (!source) return Fails(ERROR_FILE_NOT_FOUND);
    if (File* target = Lookup(to)) {
        if (target == source) return TRUE;
        if (!replace) return Fails(ERROR_ALREADY_EXISTS);
        if (target->attributes & FILE_ATTRIBUTE_READONLY) return Fails(ERROR_ACCESS_DENIED);
    }
    // The entry is copied first because source points into the map entry that the erase destroys.
    File moved = *source;
    moved.path = to;
    files_.erase(Upper(from));
    files_[Upper(to)] = moved;
    return TRUE;
}

BOOL MemoryFolder::Move(const char* from, const char* to) {
    Touch(from);
    if (Faulted()) return FALSE;
    return Rename(from, to, false);
}

BOOL MemoryFolder::MoveEx(const char* from, const char* to, DWORD flags) {
    Touch(from);
    if (Faulted()) return FALSE;
    return Rename(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
}

BOOL MemoryFolder::Delete(const char* path) {
    Touch(path);
    if (Faulted()) return FALSE;
    File* file = Lookup(path);
    if (!file) return Fails(ERROR_FILE_NOT_FOUND);
    if (file->attributes & FILE_ATTRIBUTE_READONLY) return Fails(ERROR_ACCESS_DENIED);
    files_.erase(Upper(path));
    return TRUE;
}

BOOL MemoryFolder::Flush(const char* path) {
    Touch(path);
    if (Faulted()) return FALSE;
    return Lookup(path) ? TRUE : Fails(ERROR_FILE_NOT_FOUND);
}

bool MemoryFolder::Find(const char* pattern, std::vector<FoundFile>& found) {
    found.clear();
    Touch(pattern);
    if (Faulted(true)) return false;
    const std::string folder = Upper(FolderOf(pattern));
    // The pattern needs a folder part: C:\Backups\a* leaves the mask A*, which is compared with
    // the upper-case keys, while the names returned keep their own spelling.
    const std::string mask = Upper(std::string(pattern).substr(folder.size() + 1));
    for (const auto& [key, file] : files_) {
        if (FolderOf(key) != folder || !Matches(mask.c_str(), key.c_str() + folder.size() + 1)) continue;
        ULARGE_INTEGER time;
        time.QuadPart = static_cast<ULONGLONG>(file.written);
        found.push_back({file.path.substr(folder.size() + 1), {time.LowPart, time.HighPart}});
    }
    return true;
}

HANDLE MemoryFolder::OpenLock(const char* path) {
    if (Faulted()) return INVALID_HANDLE_VALUE;
    const std::string key = Upper(path);
    for (const auto& [handle, lock] : locks_) {
        if (lock == key) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (!Lookup(path)) PutFile(path, "", 0);
    // Counting up before use makes the first handle 1, so no handle is null and none is given out
    // twice.
    locks_[++lastHandle_] = key;
    return reinterpret_cast<HANDLE>(lastHandle_);
}

BOOL MemoryFolder::CloseLock(HANDLE lock) {
    auto held = locks_.find(reinterpret_cast<UINT_PTR>(lock));
    bool wasHeld = held != locks_.end();
    // The lock is released before Faulted is asked, since that may throw. The file goes first
    // because its path is stored in the lock's entry.
    if (wasHeld) {
        files_.erase(held->second);
        locks_.erase(held);
    }
    if (Faulted()) return FALSE;
    return wasHeld ? TRUE : Fails(ERROR_INVALID_HANDLE);
}

// No time really passes and the pause is not a numbered call. A test can use onPause to change the
// folder between two tries of a run.
void MemoryFolder::Pause(DWORD milliseconds) {
    paused_ += milliseconds;
    if (onPause) onPause();
}

bool BackUpInto(MemoryFolder& folder, int keepCount, int age) {
    const char database[] = "C:\\Data\\Passwords.kdb";
    folder.PutFile(database, CopyOfAge(age), 1000000 - age);
    NewGeneration generation(folder, std::string(MemoryFolder::Folder) + "\\Backup_of_Passwords.kdb-", keepCount);
    return generation.Make(database);
}
