/*
 * Carries out the file-system interface with the ANSI Win32 calls. Most methods pass straight
 * through, so the result and GetLastError are those of the call itself; Flush and Find take
 * several calls and keep the error that matters across their clean-up. The object holds no data,
 * and one instance serves all callers.
 */
#include "files/FileSystem.h"

namespace {

class WindowsFileSystem final : public FileSystem {
public:
    BOOL Copy(const char* from, const char* to) override { return CopyFileA(from, to, FALSE); }
    DWORD Attributes(const char* path) override { return GetFileAttributesA(path); }
    BOOL SetAttributes(const char* path, DWORD attributes) override { return SetFileAttributesA(path, attributes); }
    BOOL Move(const char* from, const char* to) override { return MoveFileA(from, to); }
    BOOL MoveEx(const char* from, const char* to, DWORD flags) override { return MoveFileExA(from, to, flags); }
    BOOL Delete(const char* path) override { return DeleteFileA(path); }

    BOOL Flush(const char* path) override {
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return FALSE;
        BOOL flushed = FlushFileBuffers(file);
        // Read before CloseHandle, which may overwrite it; when only the close fails, the close's
        // own error stands.
        DWORD error = GetLastError();
        BOOL closed = CloseHandle(file);
        if (!flushed) SetLastError(error);
        return flushed && closed;
    }

    bool Find(const char* pattern, std::vector<FoundFile>& found) override {
        found.clear();
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(pattern, &data);
        if (search == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            // Nothing matched or no such folder: a complete listing with no entries. Another
            // error, such as access denied, gives false.
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        bool complete = true;
        // push_back can throw when memory runs out, and the search handle has no owner to close
        // it.
        try {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    found.push_back({data.cFileName, data.ftLastWriteTime});
            } while (FindNextFileA(search, &data));
            // FindNextFileA also returns FALSE on a real failure; only ERROR_NO_MORE_FILES means
            // the end was reached.
            complete = GetLastError() == ERROR_NO_MORE_FILES;
        } catch (...) {
            FindClose(search);
            throw;
        }
        DWORD error = GetLastError();
        FindClose(search);
        SetLastError(error);
        return complete;
    }

    // A lock file that some other route left behind is taken over, and goes
    // when this handle closes.
    HANDLE OpenLock(const char* path) override {
        // Share mode 0 is what makes the second opener fail. OPEN_ALWAYS sets ERROR_ALREADY_EXISTS
        // even on success when the file was there, so judge by the handle, not by GetLastError.
        return CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }

    BOOL CloseLock(HANDLE lock) override { return CloseHandle(lock); }
    void Pause(DWORD milliseconds) override { Sleep(milliseconds); }
};

}  // namespace

FileSystem& WindowsFiles() {
    static WindowsFileSystem files;
    return files;
}
