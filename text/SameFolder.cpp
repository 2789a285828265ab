#include "text/SameFolder.h"

#include <windows.h>

#include "text/AnsiText.h"

namespace {

// CharUpperBuffA goes through UTF-16, so double-byte characters stay whole.
std::string FolderKey(std::string folder) {
    while (EndsWithBackslash(folder)) folder.pop_back();
    if (!folder.empty()) CharUpperBuffA(&folder[0], static_cast<DWORD>(folder.size()));
    return folder;
}

}  // namespace

bool IsSameFolder(const std::string& first, const std::string& second) {
    return FolderKey(first) == FolderKey(second);
}
