// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/FolderTree.h"

#include <cstring>

#include "settings/AbsolutePath.h"
#include "text/AnsiText.h"

namespace {

const char* AfterBackslash(const char* text) {
    const char* backslash = FindAnsiChar(text, '\\');
    return backslash ? backslash + 1 : text + strlen(text);
}

// Where the first folder that may need creating begins.
const char* FirstFolder(const char* path) {
    if (path[0] == '\\' && path[1] == '\\') return AfterBackslash(AfterBackslash(path + 2));
    if (path[0] == '\\') return path + 1;
    return path[2] == '\\' ? path + 3 : path + 2;
}

bool IsFolder(FileSystem& files, const std::string& path) {
    DWORD attributes = 0;
    return files.Attributes(path.c_str(), attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

FileResult CreateFolderTree(FileSystem& files, const std::string& path) {
    if (!IsAbsolutePath(path.c_str())) return FileResult::Failed(ERROR_BAD_PATHNAME);
    // A folder that is already there answers "exists", which is no failure.
    for (const char* p = FindAnsiChar(FirstFolder(path.c_str()), '\\'); p; p = FindAnsiChar(p + 1, '\\'))
        files.CreateFolder(std::string(path.c_str(), p).c_str());
    FileResult made = files.CreateFolder(path.c_str());
    if (IsFolder(files, path)) return FileResult::Done();
    return made ? FileResult::Failed(ERROR_SUCCESS) : made;
}
