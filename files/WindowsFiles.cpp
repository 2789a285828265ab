#include "files/FileSystem.h"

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

    void Pause(DWORD milliseconds) override { Sleep(milliseconds); }

private:
    FileResult Close(HANDLE handle) override { return Outcome(CloseHandle(handle)); }
};

}  // namespace

FileSystem& WindowsFiles() {
    static WindowsFileSystem files;
    return files;
}
