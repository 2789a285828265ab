#include "text/SameFolder.h"

#include "text/AnsiText.h"

namespace {

// Both path calls give the length they need when the buffer is too small.
template <class Call>
std::string GrownPath(Call call) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = call(&path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::string();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::string ResolvedPath(const std::string& path) {
    std::string full = GrownPath([&](char* buffer, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, buffer, nullptr);
    });
    if (full.empty()) return path;
    std::string expanded = GrownPath([&](char* buffer, DWORD size) {
        return GetLongPathNameA(full.c_str(), buffer, size);
    });
    return expanded.empty() ? full : expanded;
}

std::string FolderKey(std::string path) {
    while (EndsWithBackslash(path)) path.pop_back();
    return UpperCase(path);
}

HANDLE OpenFolder(const std::string& folder) {
    return CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

ULONGLONG FileIndexOf(const BY_HANDLE_FILE_INFORMATION& file) {
    return (static_cast<ULONGLONG>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
}

// The file index without the volume's serial number, which
// GetFileInformationByHandle also asks for: under Wine that query takes most
// of a millisecond, and two different folders nearly always differ in their
// index already.  Zero when the handle is no folder's or tells no index.
ULONGLONG FolderIndex(HANDLE handle) {
    // The I/O status block: a status (or pointer) and a count, both unread.
    using IoStatus = ULONG_PTR[2];
    struct BasicInformation {
        LARGE_INTEGER times[4];
        ULONG attributes;
    };
    using Query = LONG(WINAPI*)(HANDLE, ULONG_PTR*, void*, ULONG, int);
    constexpr int FileBasicInformation = 4;
    constexpr int FileInternalInformation = 6;
    static const Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    IoStatus status{};
    BasicInformation basic{};
    LARGE_INTEGER index{};
    if (!query || query(handle, status, &basic, sizeof basic, FileBasicInformation) < 0 ||
        !(basic.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        query(handle, status, &index, sizeof index, FileInternalInformation) < 0)
        return 0;
    return static_cast<ULONGLONG>(index.QuadPart);
}

}  // namespace

// Joined with a backslash, a bare drive `E:` is its root and a trailing dot
// belongs to the last folder's name, as in the copies' names.
FolderIdentity::FolderIdentity(const std::string& folder)
    : joined_(EndsWithBackslash(folder) ? folder : folder + "\\") {}

bool FolderIdentity::Opened() const {
    if (opened_) return true;
    HANDLE folder = OpenFolder(joined_);
    if (folder == INVALID_HANDLE_VALUE) return false;
    // Some file servers give every file the index 0, which names no folder.
    fileIndex_ = FolderIndex(folder);
    opened_ = fileIndex_ != 0;
    CloseHandle(folder);
    return opened_;
}

// The folder is opened again, as no handle is kept between comparisons; it
// must still be the folder whose index was read.
bool FolderIdentity::ReadVolumeSerial() const {
    if (serialRead_) return true;
    HANDLE folder = OpenFolder(joined_);
    if (folder == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION file{};
    serialRead_ = GetFileInformationByHandle(folder, &file) && FileIndexOf(file) == fileIndex_;
    serial_ = file.dwVolumeSerialNumber;
    CloseHandle(folder);
    return serialRead_;
}

const std::string& FolderIdentity::PathKey() const {
    if (key_.empty()) key_ = FolderKey(ResolvedPath(joined_));
    return key_;
}

bool FolderIdentity::IsSameFolder(const FolderIdentity& other) const {
    if (Opened() && other.Opened()) {
        if (fileIndex_ != other.fileIndex_) return false;
        if (ReadVolumeSerial() && other.ReadVolumeSerial()) return serial_ == other.serial_;
    }
    return PathKey() == other.PathKey();
}
