// SPDX-License-Identifier: GPL-2.0-or-later
// The bad-input sweep's own options, after GoogleTest has taken its own:
//   --seed=N    the sweep's seed (printed; the same seed gives the same cases)
//   --cases=N   cases a surface
//   --case=N    only case N of each surface run, to run one failing case again
//   --dll=PATH  the DLL swept, beside this program unless the path is absolute
//   --shard=K/N only the K-th of N equal runs of consecutive cases of each
//               surface (K from 1), so that N processes share a surface
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/sweep/SweepCase.h"

namespace {

constexpr uint64_t DefaultSeed = 20261222;
constexpr int DefaultCases = 1000;

SweepSettings settings{DefaultSeed, DefaultCases, -1, "", 1, 1};

const char* OptionValue(const char* argument, const char* name) {
    size_t length = strlen(name);
    return strncmp(argument, name, length) == 0 ? argument + length : nullptr;
}

bool ParseOptions(int argc, char** argv) {
    settings.dll = PluginBesideExecutable();
    for (int i = 1; i < argc; ++i) {
        if (const char* seed = OptionValue(argv[i], "--seed=")) {
            settings.seed = strtoull(seed, nullptr, 10);
        } else if (const char* cases = OptionValue(argv[i], "--cases=")) {
            settings.cases = atoi(cases);
        } else if (const char* only = OptionValue(argv[i], "--case=")) {
            settings.onlyCase = atoi(only);
        } else if (const char* dll = OptionValue(argv[i], "--dll=")) {
            settings.dll = strchr(dll, ':') ? dll : BesideExecutable(dll);
        } else if (const char* shard = OptionValue(argv[i], "--shard=")) {
            if (sscanf(shard, "%d/%d", &settings.shard, &settings.shards) != 2 || settings.shards < 1 ||
                settings.shard < 1 || settings.shard > settings.shards) {
                fprintf(stderr, "sweep: --shard=%s is not K/N with K from 1 to N\n", shard);
                return false;
            }
        } else {
            fprintf(stderr, "sweep: unknown option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

// Keeps the DLLs the plug-in imports loaded for the whole run, so that each
// case's fresh load of the plug-in maps the plug-in alone and does not start
// shell32 and its companions over again, which would take most of the time.
void KeepImportsLoaded(const std::string& dll) {
    HMODULE module = LoadLibraryA(dll.c_str());
    if (!module) return;
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         imports.VirtualAddress && entry->Name; ++entry)
        LoadLibraryA(reinterpret_cast<const char*>(base + entry->Name));
    FreeLibrary(module);
}

}  // namespace

const SweepSettings& Sweep() {
    return settings;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!ParseOptions(argc, argv)) return 2;
    KeepImportsLoaded(settings.dll);
    printf("sweep: seed %llu, %d cases a surface, shard %d of %d, code page %u, DLL %s\n",
           static_cast<unsigned long long>(settings.seed), settings.cases, settings.shard, settings.shards, GetACP(),
           settings.dll.c_str());
    fflush(stdout);
    return RUN_ALL_TESTS();
}
