// Times one backup run into three destinations with keep count 10 against
// bare CopyFileA of the same bytes to the same places, in the same process.
// Prints, per database size, the median ratio of the two and the median time
// of the rotation alone per destination.  Not a test: it asserts nothing.
//
// Usage: backup_benchmark.exe [runs] [size in MB ...]   (default: 7 runs, 5 and 50 MB)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backup/BackupRun.h"
#include "backup/Rotation.h"
#include "plugin/PluginState.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/TestHost.h"
#include "tests/benchmark/Timing.h"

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
    double ratio;
    double backupSeconds;
    double copySeconds;
    double rotationSeconds;
};

class Bench {
public:
    Bench(const std::string& root, TestHost& host) : root_(root), host_(host) {}

    Figures Measure(size_t megabytes, int runs) {
        std::string database = root_ + "\\Passwords.kdb";
        WriteDatabase(database, megabytes);
        std::vector<std::string> bases;
        for (int d = 1; d <= Destinations; ++d) {
            std::string destination = root_ + "\\Destination" + std::to_string(d);
            CreateDirectoryA(destination.c_str(), nullptr);
            CreateDirectoryA((destination + "\\SavedDBs").c_str(), nullptr);
            host_.Config().SetText("Quillvane.Destination." + std::to_string(d), destination);
            bases.push_back(destination + "\\" + Prefix + "Passwords.kdb-");
            // Steady state: every generation the keep count allows is there.
            for (int g = 0; g < KeepCount; ++g)
                CopyFileA(database.c_str(), GenerationName(bases.back().c_str(), g).c_str(), FALSE);
        }
        std::vector<double> ratios, backups, copies, rotations;
        for (int run = 0; run < runs; ++run) {
            double start = Now();
            RunBackup(false, database.c_str(), GetState().prefixOnSave);
            double backup = Now() - start;
            start = Now();
            for (const std::string& base : bases)
                CopyFileA(database.c_str(), (base + "0").c_str(), FALSE);
            double copy = Now() - start;
            ratios.push_back(backup / copy);
            backups.push_back(backup);
            copies.push_back(copy);
            for (const std::string& base : bases) {
                start = Now();
                RotateBackups(KeepCount, base.c_str());
                rotations.push_back(Now() - start);
                CopyFileA(database.c_str(), (base + "0").c_str(), FALSE);
            }
        }
        return {Median(ratios), Median(backups), Median(copies), Median(rotations)};
    }

private:
    std::string root_;
    TestHost& host_;
};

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
    PluginState& state = GetState();
    state.hostApi = &host;
    state.moduleHandle = GetModuleHandleA(nullptr);
    state.keepXBackups = KeepCount;
    lstrcpynA(state.prefixOnSave, Prefix, sizeof state.prefixOnSave);

    printf("%d runs each, %d destinations, keep count %d\n", runs, Destinations, KeepCount);
    printf("%8s  %12s  %12s  %8s  %22s\n", "database", "backup run", "CopyFileA", "ratio", "rotation/destination");
    Bench bench(root, host);
    int status = 0;
    for (size_t megabytes : sizes) {
        Figures f = bench.Measure(megabytes, runs);
        printf("%5u MB  %9.1f ms  %9.1f ms  %8.3f  %19.3f ms\n", static_cast<unsigned>(megabytes),
               f.backupSeconds * 1000, f.copySeconds * 1000, f.ratio, f.rotationSeconds * 1000);
        if (!boxes.Boxes().empty() || host.StatusTexts().empty() ||
            host.StatusTexts().back() != "Backup finished successfully.") {
            fprintf(stderr, "a backup run did not succeed; the figures above do not count\n");
            status = 1;
        }
    }
    state.hostApi = nullptr;
    RemoveTree(root);
    return status;
}
