// SPDX-License-Identifier: GPL-2.0-or-later
#include "files/FileSystem.h"

#include <cstring>

namespace {

// The error is read at once, before any other call can change it.
FileResult Outcome(BOOL succeeded) { return succeeded ? FileResult::Done() : FileResult::Failed(GetLastError()); }

bool IsDotEntry(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// A search handle's empty value is also INVALID_HANDLE_VALUE, but FindClose closes it.
class UniqueSearch {
public:
    explicit UniqueSearch(HANDLE search) : search_(search) {}
    UniqueSearch(const UniqueSearch&) = delete;
    UniqueSearch& operator=(const UniqueSearch&) = delete;
    ~UniqueSearch() { FindClose(search_); }

private:
    HANDLE search_;
};

// Both path calls give the length they need when the buffer is too small.
template <class Call>
FileResult GrownPath(Call call, std::string& path) {
    path.assign(MAX_PATH, '\0');
    for (;;) {
        DWORD length = call(&path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return Outcome(FALSE);
        if (length < path.size()) {
            path.resize(length);
            return FileResult::Done();
        }
        path.resize(length);
    }
}

ULONGLONG Joined(DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; }

// FileIdInfo, with the 128-bit ids that ReFS needs, from Windows 8 on;
// GetFileInformationByHandleEx itself is missing before Vista.
bool ReadFileIdInfo(HANDLE file, FileId& id) {
    using Query = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    FILE_ID_INFO info{};
    if (!query || !query(file, FileIdInfo, &info, sizeof info)) return false;
    ULONGLONG halves[2];
    static_assert(sizeof halves == sizeof info.FileId.Identifier, "FILE_ID_128 is two 64-bit halves");
    memcpy(halves, info.FileId.Identifier, sizeof halves);
    id = {info.VolumeSerialNumber, halves[0], halves[1]};
    return true;
}

DWORD CALLBACK TellProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                           HANDLE, HANDLE, LPVOID progress) {
    bool goOn = static_cast<CopyProgress*>(progress)->Copied(static_cast<ULONGLONG>(done.QuadPart),
                                                             static_cast<ULONGLONG>(total.QuadPart));
    return goOn ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

class WindowsFileSystem final : public FileSystem {
public:
    FileResult Copy(const char* from, const char* to) override { return Outcome(CopyFileA(from, to, FALSE)); }

    FileResult CopyWithProgress(const char* from, const char* to, CopyProgress& progress) override {
        return Outcome(CopyFileExA(from, to, &TellProgress, &progress, nullptr, 0));
    }

    FileResult Attributes(const char* path, DWORD& attributes) override {
        attributes = GetFileAttributesA(path);
        return Outcome(attributes != INVALID_FILE_ATTRIBUTES);
    }

    FileResult SetAttributes(const char* path, DWORD attributes) override {
        return Outcome(SetFileAttributesA(path, attributes));
    }

    FileResult Move(const char* from, const char* to) override { return Outcome(MoveFileA(from, to)); }

    FileResult MoveEx(const char* from, const char* to, DWORD flags) override {
        return Outcome(MoveFileExA(from, to, flags));
    }

    FileResult Delete(const char* path) override { return Outcome(DeleteFileA(path)); }

    FileResult Flush(const char* path) override {
        HANDLE opened = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return Outcome(FALSE);
        UniqueFile file = Own(opened);
        FileResult flushed = Outcome(FlushFileBuffers(opened));
        FileResult closed = file.Close();
        return flushed ? closed : flushed;
    }

    FileResult Find(const char* pattern, std::vector<FoundFile>& found) override {
        found.clear();
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(pattern, &data);
        if (search == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            bool none = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return none ? FileResult::Done() : FileResult::Failed(error);
        }
        UniqueSearch closing(search);
        do {
            if (!IsDotEntry(data.cFileName))
                found.push_back({data.cFileName, data.ftLastWriteTime, data.dwFileAttributes});
        } while (FindNextFileA(search, &data));
        DWORD error = GetLastError();
        return error == ERROR_NO_MORE_FILES ? FileResult::Done() : FileResult::Failed(error);
    }

    // A lock file that some other route left behind is taken over, and goes
    // when this handle closes.
    FileResult OpenLock(const char* path, UniqueFile& lock) override {
        HANDLE opened = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return Outcome(FALSE);
        lock = Own(opened);
        return FileResult::Done();
    }

    FileResult CreateMarker(const char* path, UniqueFile& marker) override {
        HANDLE opened = CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
        if (opened == INVALID_HANDLE_VALUE) return Outcome(FALSE);
        marker = Own(opened);
        return FileResult::Done();
    }

    FileResult CreateFolder(const char* path) override { return Outcome(CreateDirectoryA(path, nullptr)); }

    // Opened for no access, with backup semantics, so that a folder opens too.
    FileResult ReadFileId(const char* path, FileId& id) override {
        HANDLE opened = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return Outcome(FALSE);
        UniqueFile file = Own(opened);
        if (ReadFileIdInfo(opened, id)) return FileResult::Done();
        BY_HANDLE_FILE_INFORMATION information{};
        FileResult read = Outcome(GetFileInformationByHandle(opened, &information));
        id = {information.dwVolumeSerialNumber, Joined(information.nFileIndexHigh, information.nFileIndexLow), 0};
        return read;
    }

    FileResult ResolvePath(const char* path, std::string& resolved) override {
        std::string full;
        FileResult made = GrownPath(
            [&](char* buffer, DWORD size) { return GetFullPathNameA(path, size, buffer, nullptr); }, full);
        if (!made) return made;
        // Short names are expanded only where the path exists.
        if (!GrownPath([&](char* buffer, DWORD size) { return GetLongPathNameA(full.c_str(), buffer, size); },
                       resolved))
            resolved = full;
        return FileResult::Done();
    }

    void Pause(DWORD milliseconds) override { Sleep(milliseconds); }

private:
    FileResult Close(HANDLE handle) override { return Outcome(CloseHandle(handle)); }
};

}  // namespace

FileSystem& WindowsFiles() {
    static WindowsFileSystem files;
    return files;
}
