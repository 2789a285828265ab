// SPDX-License-Identifier: GPL-2.0-or-later
// Times one backup run into three destinations with keep count 10 against
// bare CopyFileA of the same bytes to the same places, and against the same
// safe rotation done with bare calls into folders of the same shape, in the
// same process, and prints, per database size, the median ratios.  The second
// ratio is the plug-in's own overhead.  Then counts the
// file-system calls that Quillvane.dll (beside this program) makes per
// destination in the same steady state, through hooks on its imports, beside
// the fewest its scheme needs.  Not a test: it asserts nothing.
//
// Usage: backup_benchmark.exe [runs] [size in MB ...]   (default: 7 runs, 5 and 50 MB)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "backup/BackupRun.h"
#include "backup/CopyNames.h"
#include "backup/FolderLock.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "testhost/FileSystemFaults.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"
#include "tests/benchmark/Timing.h"
#include "text/AnsiText.h"
#include "ui/ProgressWindow.h"

namespace {

constexpr int Destinations = 3;
constexpr int KeepCount = 10;
const char Prefix[] = "SavedDBs\\Backup_of_";

void WriteDatabase(const std::string& path, size_t megabytes) {
    std::vector<unsigned> block(1 << 18);  // 1 MB
    unsigned state = 2463534242u;
    FILE* out = fopen(path.c_str(), "wb");
    for (size_t mb = 0; mb < megabytes; ++mb) {
        for (unsigned& word : block) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            word = state;
        }
        fwrite(block.data(), sizeof(unsigned), block.size(), out);
    }
    fclose(out);
}

struct Figures {
    double copyRatio;
    double rotationRatio;
    double backupSeconds;
    double copySeconds;
    double rotationSeconds;
};

// Steady state: every generation the keep count allows is there.
std::string FillFolder(const std::string& destination, const std::string& database) {
    CreateDirectoryA(destination.c_str(), nullptr);
    CreateDirectoryA((destination + "\\SavedDBs").c_str(), nullptr);
    std::string base = destination + "\\" + Prefix + "Passwords.kdb-";
    const CopyNames names(base);
    for (int g = 0; g < KeepCount; ++g) CopyFileA(database.c_str(), names.Generation(g).c_str(), FALSE);
    return base;
}

std::string FillDestination(TestHost& host, const std::string& root, int number, const std::string& database) {
    std::string destination = root + "\\Destination" + std::to_string(number);
    host.Config().SetText("Quillvane.Destination." + std::to_string(number), destination);
    return FillFolder(destination, database);
}

void ListNames(const std::string& pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    while (FindNextFileA(search, &found)) {
    }
    FindClose(search);
}

// The folder opened for its identity, the identity read and the folder
// closed, as the run does when the list holds more than one destination:
// the 128-bit id where the system gives it, else the file index.
void ReadIdentity(const std::string& folder) {
    using Query = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, void*, DWORD);
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
    HANDLE handle = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILE_ID_INFO id{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (!query || !query(handle, FileIdInfo, &id, sizeof id)) GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
}

// The run's own calls in a full folder, made bare under the run's names: the
// folder's identity, its lock, the one listing of the destination's names,
// the copy under the temporary name, a look at its attributes, its flush,
// the oldest set aside right after the last kept generation, the others
// moved up, the copy named generation 0, the set-aside oldest dropped, the
// lock given back.
void BareRotation(const std::string& database, const std::string& base) {
    const CopyNames names(base);
    std::string temporary = names.Temporary(), setAside = names.SetAside(KeepCount - 1);
    ReadIdentity(DirectoryPart(base.c_str()));
    std::string lockPath = names.InFolder(FolderLockName);
    HANDLE lock = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ListNames(names.AllNames());
    CopyFileA(database.c_str(), temporary.c_str(), FALSE);
    GetFileAttributesA(temporary.c_str());
    HANDLE copy = CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FlushFileBuffers(copy);
    CloseHandle(copy);
    MoveFileA(names.Generation(KeepCount - 1).c_str(), setAside.c_str());
    for (int n = KeepCount - 2; n >= 0; --n) MoveFileA(names.Generation(n).c_str(), names.Generation(n + 1).c_str());
    MoveFileExA(temporary.c_str(), names.Generation(0).c_str(), MOVEFILE_WRITE_THROUGH);
    DeleteFileA(setAside.c_str());
    CloseHandle(lock);
}

class Bench {
public:
    Bench(const std::string& root, TestHost& host) : root_(root), host_(host) {}

    Figures Measure(size_t megabytes, int runs) {
        std::string database = root_ + "\\Passwords.kdb";
        WriteDatabase(database, megabytes);
        std::vector<std::string> bases, bareBases;
        for (int d = 1; d <= Destinations; ++d) {
            bases.push_back(FillDestination(host_, root_, d, database));
            bareBases.push_back(FillFolder(root_ + "\\Bare" + std::to_string(d), database));
        }
        std::vector<double> copyRatios, rotationRatios, backups, copies, rotations;
        auto timeBareRotation = [&] {
            double start = Now();
            for (const std::string& base : bareBases) BareRotation(database, base);
            return Now() - start;
        };
        ProgressWindow window;
        for (int run = 0; run < runs; ++run) {
            // Every other run the bare rotation goes first, so that neither
            // inherits the other's write-back more often.
            double rotation = run % 2 ? timeBareRotation() : 0;
            double start = Now();
            RunBackup(false, database.c_str(), GetSettings().prefixOnSave, window);
            double backup = Now() - start;
            if (run % 2 == 0) rotation = timeBareRotation();
            start = Now();
            for (const std::string& base : bases)
                CopyFileA(database.c_str(), (base + "0").c_str(), FALSE);
            double copy = Now() - start;
            copyRatios.push_back(backup / copy);
            rotationRatios.push_back(backup / rotation);
            backups.push_back(backup);
            copies.push_back(copy);
            rotations.push_back(rotation);
        }
        return {Median(copyRatios), Median(rotationRatios), Median(backups), Median(copies), Median(rotations)};
    }

private:
    std::string root_;
    TestHost& host_;
};

// The fewest calls the one way through a folder needs per destination: the
// folder opened for its identity and closed (which tells it from the other
// destinations), the folder's lock (open and close), the listing of the
// destination's names (the first, one more for each generation and for the
// end, and its close), the copy, one look at its attributes, its flush (open,
// flush, close), one rename per kept generation (the oldest set aside, the
// others moved up), the final rename and the delete of the set-aside oldest;
// one more to clear a read-only attribute.
int MinimumCalls(bool readOnly) {
    return 2 + 2 + (1 + KeepCount + 1) + 1 + 1 + 3 + KeepCount + 1 + 1 + (readOnly ? 1 : 0);
}

// Two runs on demand through the real DLL; the second, in the steady state, is counted.
void CountFileSystemCalls(const std::string& root, bool readOnly) {
    std::string folder = root + (readOnly ? "\\CountReadOnly" : "\\Count");
    CreateDirectoryA(folder.c_str(), nullptr);
    TestHost host(folder + "\\KeePass.ini", {});
    host.SetExecutablePath(folder + "\\KeePass.exe");
    host.Config().SetText("Quillvane.KeepXBackups", std::to_string(KeepCount));
    std::string database = folder + "\\Passwords.kdb";
    WriteDatabase(database, 1);
    for (int d = 1; d <= Destinations; ++d) FillDestination(host, folder, d, database);
    if (readOnly) SetFileAttributesA(database.c_str(), FILE_ATTRIBUTE_READONLY);
    PluginLoader loader;
    if (!loader.Load(PluginBesideExecutable())) {
        fprintf(stderr, "Quillvane.dll not found beside this program: no call count\n");
        return;
    }
    std::map<std::string, int> fileSystemCalls;
    {
        // The hooks patch the DLL's import table: gone before the DLL is unloaded.
        MessageBoxRecorder boxes(loader.Module());
        FileSystemFaults calls(loader.Module());
        loader.Create(&host);
        loader.Send(MsgInitialise);
        LPARAM path = reinterpret_cast<LPARAM>(database.c_str());
        loader.Send(MsgBackupNow, path);
        calls.ClearCalls();
        loader.Send(MsgBackupNow, path);
        for (const std::string& name : calls.Calls()) ++fileSystemCalls[name];
        if (boxes.Boxes().size() != 2 || boxes.Boxes().back().text != "Backup finished successfully.")
            fprintf(stderr, "a counted backup run did not succeed; its count does not count\n");
    }
    loader.Shutdown();
    SetFileAttributesA(database.c_str(), FILE_ATTRIBUTE_NORMAL);
    int total = 0;
    std::string detail;
    for (const auto& [name, calls] : fileSystemCalls) {
        total += calls;
        detail += " " + name + " " + std::to_string(calls / Destinations);
    }
    printf("%-21s %6.1f calls per destination (minimum %d):%s\n",
           readOnly ? "read-only database" : "writable database",
           static_cast<double>(total) / Destinations, MinimumCalls(readOnly), detail.c_str());
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 7;
    std::vector<size_t> sizes;
    for (int n = 2; n < argc; ++n) sizes.push_back(static_cast<size_t>(atoi(argv[n])));
    if (sizes.empty()) sizes = {5, 50};
    if (runs < 1) {
        fprintf(stderr, "usage: backup_benchmark.exe [runs] [size in MB ...]\n");
        return 2;
    }

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "qv-benchmark";
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);

    TestHost host(root + "\\KeePass.ini", {});
    MessageBoxRecorder boxes(GetModuleHandleA(nullptr));
    HostContext& context = GetHostContext();
    context.hostApi = &host;
    context.moduleHandle = GetModuleHandleA(nullptr);
    SettingsRecord& settings = GetSettings();
    settings.keepXBackups = KeepCount;
    lstrcpynA(settings.prefixOnSave, Prefix, sizeof settings.prefixOnSave);

    printf("%d runs each, %d destinations, keep count %d\n", runs, Destinations, KeepCount);
    printf("%8s  %12s  %12s  %8s  %14s  %8s\n", "database", "backup run", "CopyFileA", "ratio", "bare rotation",
           "ratio");
    Bench bench(root, host);
    int status = 0;
    for (size_t megabytes : sizes) {
        Figures f = bench.Measure(megabytes, runs);
        printf("%5u MB  %9.1f ms  %9.1f ms  %8.3f  %11.1f ms  %8.3f\n", static_cast<unsigned>(megabytes),
               f.backupSeconds * 1000, f.copySeconds * 1000, f.copyRatio, f.rotationSeconds * 1000, f.rotationRatio);
        if (!boxes.Boxes().empty() || host.StatusTexts().empty() ||
            host.StatusTexts().back() != "Backup finished successfully.") {
            fprintf(stderr, "a backup run did not succeed; the figures above do not count\n");
            status = 1;
        }
    }
    context.hostApi = nullptr;
    printf("File-system calls of Quillvane.dll in one backup run, %d destinations, keep count %d, "
           "every generation there:\n", Destinations, KeepCount);
    CountFileSystemCalls(root, false);
    CountFileSystemCalls(root, true);
    RemoveTree(root);
    return status;
}
