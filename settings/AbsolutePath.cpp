// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/AbsolutePath.h"

#include <windows.h>

#include "text/AnsiText.h"
#include "host/HostContext.h"

namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string CurrentDirectory() {
    std::string directory(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), &directory[0]);
        // Success returns the length without the terminator, and failure returns 0, giving an
        // empty text. A buffer too short returns the size needed, and the loop tries again with
        // that.
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        directory.resize(length);
    }
}

// A folder that could not be told falls back to the host's program folder.
std::string BaseDirectory(bool fromCommandLine) {
    const std::string& commandLineDirectory = GetSettings().commandLineDirectory;
    if (fromCommandLine && !commandLineDirectory.empty()) return commandLineDirectory;
    return GetHostContext().keePassDir;
}

}  // namespace

bool IsAbsolutePath(const char* path) {
    return path[0] == '\\' || (IsDriveLetter(path[0]) && path[1] == ':');
}

void RememberCommandLineDirectory(SettingsRecord& settings) {
    settings.commandLineDirectory = CurrentDirectory();
}

// With base "C:\Host", "Backups" becomes "C:\Host\Backups". An empty path, or one with no base
// known, comes back unchanged.
std::string AbsolutePath(const std::string& path, bool fromCommandLine) {
    if (path.empty() || IsAbsolutePath(path.c_str())) return path;
    std::string base = BaseDirectory(fromCommandLine);
    if (base.empty()) return path;
    return EndsWithBackslash(base) ? base + path : base + "\\" + path;
}
