// SPDX-License-Identifier: GPL-2.0-or-later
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
const char MemoryFolder::FolderContent[] = "a folder";

void MemoryFolder::Put(const FolderFiles& files) {
    // The older a copy, the earlier it was written.
    for (const auto& [name, content] : files) {
        // An age of 3 gives the time 999997 and an age of -1 gives 1000001, so a lower age is a
        // later time. Content without an age gets 0.
        std::optional<int> age = AgeOf(content);
        PutFile(std::string(Folder) + "\\" + name, content, age ? 1000000 - *age : 0);
    }
}

void MemoryFolder::PutFile(const std::string& path, const std::string& content, long long written,
                           DWORD attributes) {
    files_[Upper(path)] = {path, content, written, attributes};
}

void MemoryFolder::PutFolder(const std::string& name) {
    PutFile(std::string(Folder) + "\\" + name, FolderContent, 0, FILE_ATTRIBUTE_DIRECTORY);
}

int MemoryFolder::Hold(const std::string& path, bool sharedWithEverything) {
    std::string full = path.find('\\') == std::string::npos ? std::string(Folder) + "\\" + path : path;
    File* file = Lookup(full);
    if (!file) return 0;
    ++(sharedWithEverything ? file->holdsSharingEverything : file->holdsSharingNothing);
    holds_[++lastHold_] = {Upper(full), sharedWithEverything};
    return lastHold_;
}

// A file shared with everything may have been renamed meanwhile: the hold goes with it.
void MemoryFolder::LetGo(int hold) {
    auto found = holds_.find(hold);
    if (found == holds_.end()) return;
    auto [key, sharedWithEverything] = found->second;
    holds_.erase(found);
    auto file = files_.find(key);
    if (file == files_.end()) return;
    --(sharedWithEverything ? file->second.holdsSharingEverything : file->second.holdsSharingNothing);
    if (file->second.deletePending && file->second.holdsSharingEverything == 0) files_.erase(file);
}

std::optional<FileResult> MemoryFolder::Blocked(const File* file) const {
    if (!file) return std::nullopt;
    if (file->holdsSharingNothing > 0) return FileResult::Failed(ERROR_SHARING_VIOLATION);
    if (file->deletePending) return FileResult::Failed(ERROR_ACCESS_DENIED);
    return std::nullopt;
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

std::optional<FileResult> MemoryFolder::Faulted(bool isLook) {
    ++calls_;
    if (fault_ == Fault::None || calls_ < faultCall_) return std::nullopt;
    if (fault_ == Fault::Stop) return FileResult::Failed(ERROR_NOT_READY);
    if (calls_ != faultCall_) return std::nullopt;
    if (fault_ == Fault::Throw) throw std::bad_alloc();
    // A look that finds nothing has answered, not failed.
    if (isLook && error_ == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return FileResult::Failed(error_);
}

void MemoryFolder::Touch(const std::string& path) {
    const std::string folder = FolderOf(Upper(path));
    if (folder != Upper(Folder)) return;
    // A lock file left behind is taken over before any lock is held; it is no copy.
    if (Upper(path) == Upper(std::string(Folder) + "\\" + FolderLockName)) return;
    for (const auto& [handle, lock] : locks_)
        if (FolderOf(lock) == folder) return;
    ++callsWithoutALock_;
}

MemoryFolder::File* MemoryFolder::Lookup(const std::string& path) {
    auto file = files_.find(Upper(path));
    return file == files_.end() ? nullptr : &file->second;
}

FileResult MemoryFolder::Copy(const char* from, const char* to) {
    Touch(to);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    File* source = Lookup(from);
    if (!source) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    File* target = Lookup(to);
    if (std::optional<FileResult> blocked = Blocked(source)) return *blocked;
    if (std::optional<FileResult> blocked = Blocked(target)) return *blocked;
    if ((source->attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (target && (target->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))))
        return FileResult::Failed(ERROR_ACCESS_DENIED);
    // Written into the file that is there, so its holders keep it open.
    File copy{to, source->content, source->written, source->attributes};
    if (target) copy.holdsSharingEverything = target->holdsSharingEverything;
    files_[Upper(to)] = copy;
    return FileResult::Done();
}

FileResult MemoryFolder::Attributes(const char* path, DWORD& attributes) {
    attributes = INVALID_FILE_ATTRIBUTES;
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    File* file = Lookup(path);
    if (!file) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    if (std::optional<FileResult> blocked = Blocked(file)) return *blocked;
    attributes = file->attributes;
    return FileResult::Done();
}

FileResult MemoryFolder::SetAttributes(const char* path, DWORD attributes) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    File* file = Lookup(path);
    if (!file) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    if (std::optional<FileResult> blocked = Blocked(file)) return *blocked;
    file->attributes = (file->attributes & FILE_ATTRIBUTE_DIRECTORY) | attributes;
    return FileResult::Done();
}

FileResult MemoryFolder::Rename(const char* from, const char* to, bool replace) {
    File* source = Lookup(from);
    if (!source) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    if (std::optional<FileResult> blocked = Blocked(source)) return *blocked;
    if (File* target = Lookup(to)) {
        if (target == source) return FileResult::Done();
        if (!replace) return FileResult::Failed(ERROR_ALREADY_EXISTS);
        if (std::optional<FileResult> blocked = Blocked(target)) return *blocked;
        if (target->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY) ||
            target->holdsSharingEverything > 0)
            return FileResult::Failed(ERROR_ACCESS_DENIED);
    }
    File moved = *source;
    moved.path = to;
    files_.erase(Upper(from));
    files_[Upper(to)] = moved;
    for (auto& [hold, held] : holds_)
        if (held.first == Upper(from)) held.first = Upper(to);
    return FileResult::Done();
}

FileResult MemoryFolder::Move(const char* from, const char* to) {
    Touch(from);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return Rename(from, to, false);
}

FileResult MemoryFolder::MoveEx(const char* from, const char* to, DWORD flags) {
    Touch(from);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return Rename(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
}

FileResult MemoryFolder::Delete(const char* path) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    File* file = Lookup(path);
    if (!file) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    if (std::optional<FileResult> blocked = Blocked(file)) return *blocked;
    if (file->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return FileResult::Failed(ERROR_ACCESS_DENIED);
    if (file->holdsSharingEverything > 0)
        file->deletePending = true;
    else
        files_.erase(Upper(path));
    return FileResult::Done();
}

FileResult MemoryFolder::Flush(const char* path) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    File* file = Lookup(path);
    if (!file) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
    if (std::optional<FileResult> blocked = Blocked(file)) return *blocked;
    return (file->attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileResult::Failed(ERROR_ACCESS_DENIED)
                                                          : FileResult::Done();
}

FileResult MemoryFolder::Find(const char* pattern, std::vector<FoundFile>& found) {
    found.clear();
    Touch(pattern);
    if (std::optional<FileResult> fault = Faulted(true)) return *fault;
    const std::string folder = Upper(FolderOf(pattern));
    const std::string mask = Upper(std::string(pattern).substr(folder.size() + 1));
    for (const auto& [key, file] : files_) {
        if (FolderOf(key) != folder || !Matches(mask.c_str(), key.c_str() + folder.size() + 1)) continue;
        ULARGE_INTEGER time;
        time.QuadPart = static_cast<ULONGLONG>(file.written);
        found.push_back({file.path.substr(folder.size() + 1), {time.LowPart, time.HighPart}, file.attributes});
    }
    return FileResult::Done();
}

FileResult MemoryFolder::OpenLock(const char* path, UniqueFile& lock) {
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    const std::string key = Upper(path);
    for (const auto& [handle, held] : locks_)
        if (held == key) return FileResult::Failed(ERROR_SHARING_VIOLATION);
    // Deleted on closing, the lock needs a file that may be deleted.
    File* file = Lookup(path);
    if (std::optional<FileResult> blocked = Blocked(file)) return *blocked;
    if (file && (file->attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return FileResult::Failed(ERROR_ACCESS_DENIED);
    if (!file) PutFile(path, "", 0);
    locks_[++lastHandle_] = key;
    lock = Own(reinterpret_cast<HANDLE>(lastHandle_));
    return FileResult::Done();
}

FileResult MemoryFolder::CreateMarker(const char* path, UniqueFile&) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return FileResult::Failed(ERROR_WRITE_PROTECT);
}

FileResult MemoryFolder::CreateFolder(const char* path) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return FileResult::Failed(ERROR_WRITE_PROTECT);
}

FileResult MemoryFolder::ReadFileId(const char* path, FileId&) {
    Touch(path);
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return FileResult::Failed(ERROR_INVALID_FUNCTION);
}

FileResult MemoryFolder::ResolvePath(const char* path, std::string& resolved) {
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    resolved = path;
    return FileResult::Done();
}

FileResult MemoryFolder::Close(HANDLE lock) {
    auto held = locks_.find(reinterpret_cast<UINT_PTR>(lock));
    bool wasHeld = held != locks_.end();
    if (wasHeld) {
        files_.erase(held->second);
        locks_.erase(held);
    }
    if (std::optional<FileResult> fault = Faulted()) return *fault;
    return wasHeld ? FileResult::Done() : FileResult::Failed(ERROR_INVALID_HANDLE);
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
