// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the plug-in DLL itself.  Not a test: it asserts nothing.
//  - the time from LoadLibrary to the end of the host's initialisation
//    message, against LoadLibrary of an empty DLL of the same toolchain; the
//    test host's reading of the version resource before it loads a DLL (its
//    plug-in gate, a cost it pays for every DLL) is timed apart and left out;
//  - the language-file reads of a session that shows the menu, the About
//    box, one backup and the options dialog twice.
//
// Usage: plugin_figures.exe QUILLVANE_DLL EMPTY_DLL LANGUAGE_TEMPLATE [runs]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/benchmark/Timing.h"
#include "testhost/DialogAnswerer.h"
#include "testhost/ImportHook.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"

namespace {

std::string FreshFolder(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

double SecondsToInitialise(const std::string& dll, TestHost& host) {
    PluginLoader loader;
    double start = Now();
    if (!loader.Load(dll) || loader.Create(&host) != S_OK) {
        fprintf(stderr, "cannot load %s\n", dll.c_str());
        exit(1);
    }
    loader.Initialise();
    double seconds = Now() - start;
    loader.Shutdown();
    return seconds;
}

double SecondsToLoad(const std::string& dll) {
    double start = Now();
    HMODULE module = LoadLibraryA(dll.c_str());
    double seconds = Now() - start;
    if (!module) {
        fprintf(stderr, "cannot load %s\n", dll.c_str());
        exit(1);
    }
    FreeLibrary(module);
    return seconds;
}

double SecondsOfTheGate(const std::string& dll) {
    double start = Now();
    ReadPluginVersionInfo(dll);
    return Now() - start;
}

void MeasureLoadTime(const char* setting, const std::string& dll, const std::string& emptyDll, TestHost& host,
                     int runs) {
    std::vector<double> plugin, gate, pluginLoadOnly, empty;
    for (int run = 0; run < runs; ++run) {
        plugin.push_back(SecondsToInitialise(dll, host));
        gate.push_back(SecondsOfTheGate(dll));
        pluginLoadOnly.push_back(SecondsToLoad(dll));
        empty.push_back(SecondsToLoad(emptyDll));
    }
    double own = Median(plugin) - Median(gate);
    printf("load to end of initialisation, %s: %.3f ms without the host's version gate (%.3f ms apart), "
           "empty DLL load: %.3f ms, ratio %.2f (LoadLibrary alone %.3f ms; median of %d)\n",
           setting, own * 1e3, Median(gate) * 1e3, Median(empty) * 1e3, own / Median(empty),
           Median(pluginLoadOnly) * 1e3, runs);
}

// Counts the plug-in's reads of its language file, per key.
std::map<std::string, int> languageReads;
decltype(&GetPrivateProfileStringA) realProfileRead = nullptr;

DWORD WINAPI CountedProfileRead(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR file) {
    ++languageReads[key ? key : "(null)"];
    return realProfileRead(section, key, fallback, buffer, size, file);
}

void CountLanguageReads(const std::string& dll, const std::string& languageTemplate, const std::string& folder) {
    TestHost host(folder + "\\KeePass.ini", {});
    host.SetExecutablePath(folder + "\\KeePass.exe");
    host.SetLanguageName("English");
    CopyFileA(languageTemplate.c_str(), (folder + "\\English_Quillvane.plng").c_str(), FALSE);
    std::string database = folder + "\\Passwords.kdb";
    std::ofstream(database, std::ios::binary) << "sample database";
    CreateDirectoryA((folder + "\\Backups").c_str(), nullptr);
    // Where the copies go, so that no run of the session asks to create it.
    CreateDirectoryA((folder + "\\Backups\\SavedDBs").c_str(), nullptr);
    host.Config().SetText("Quillvane.Destination.1", folder + "\\Backups");
    host.SetDatabasePath(database);

    if (!host.GetMainWindowHandle())
        fprintf(stderr, "the test host has no main window (no display?): no dialog can open\n");
    PluginLoader loader;
    if (!loader.Load(dll)) exit(1);
    size_t boxCount = 0, dialogCount = 0;
    {
        // The hooks patch the DLL's import table: gone before the DLL is unloaded.
        MessageBoxRecorder boxes(loader.Module());
        ImportHook reads(loader.Module(), "kernel32.dll", "GetPrivateProfileStringA",
                         reinterpret_cast<void*>(&CountedProfileRead));
        realProfileRead = reinterpret_cast<decltype(realProfileRead)>(reads.Original());
        DialogAnswerer closeDialogs(DialogAnswer::Close);
        loader.Create(&host);
        loader.Initialise();
        loader.Send(MsgDatabaseOpened);
        loader.ChooseMenuEntry(7);  // About
        loader.ChooseMenuEntry(1);  // back up now
        loader.ChooseMenuEntry(5);  // options
        loader.ChooseMenuEntry(5);
        boxCount = boxes.Boxes().size();
        dialogCount = closeDialogs.Titles().size();
    }
    loader.Shutdown();

    int total = 0, most = 0;
    for (const auto& [key, count] : languageReads) {
        total += count;
        most = count > most ? count : most;
    }
    printf("language-file reads: %d in all, of %zu texts; at most %d of one text (session: menu, %zu boxes, "
           "one backup, %zu dialogs)\n",
           total, languageReads.size(), most, boxCount, dialogCount);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: plugin_figures.exe QUILLVANE_DLL EMPTY_DLL LANGUAGE_TEMPLATE [runs]\n");
        return 2;
    }
    std::string dll = argv[1], emptyDll = argv[2], languageTemplate = argv[3];
    int runs = argc > 4 ? atoi(argv[4]) : 51;
    std::string folder = FreshFolder("qv-figures");
    TestHost host(folder + "\\KeePass.ini", {});
    host.SetExecutablePath(folder + "\\KeePass.exe");

    MeasureLoadTime("system DLLs not yet loaded", dll, emptyDll, host, runs);
    // A real host has shell32, comdlg32 and ole32 loaded long before its plug-ins.
    for (const char* system : {"shell32.dll", "comdlg32.dll", "ole32.dll"}) LoadLibraryA(system);
    MeasureLoadTime("system DLLs loaded, as in a host", dll, emptyDll, host, runs);
    CountLanguageReads(dll, languageTemplate, FreshFolder("qv-figures-language"));
    return 0;
}
