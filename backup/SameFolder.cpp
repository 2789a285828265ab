/*
 * Compares two folders by the spelling of their paths, ignoring case and trailing backslashes; the
 * disk is never consulted, so a relative path and its full form count as different.
 */
#include "backup/SameFolder.h"

#include <windows.h>

#include "plugin/AnsiText.h"

namespace {

// Upper case in UTF-16, so that double-byte characters compare as characters.
std::wstring FolderKey(std::string folder) {
    while (EndsWithBackslash(folder)) folder.pop_back();
    int length = MultiByteToWideChar(CP_ACP, 0, folder.data(), static_cast<int>(folder.size()), nullptr, 0);
    std::wstring key(static_cast<size_t>(length), L'\0');
    // A path of nothing but backslashes converts to length 0 and keeps an empty key.
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, folder.data(), static_cast<int>(folder.size()), &key[0], length);
        CharUpperBuffW(&key[0], static_cast<DWORD>(length));
    }
    return key;
}

}  // namespace

bool IsSameFolder(const std::string& first, const std::string& second) {
    return FolderKey(first) == FolderKey(second);
}
