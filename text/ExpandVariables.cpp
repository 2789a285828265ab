// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/ExpandVariables.h"

#include <windows.h>

#include <vector>

#include "text/AnsiText.h"

namespace {

// Terminated wide text; a vector rather than std::wstring keeps the wide
// string code of the C++ runtime out of the DLL.
std::vector<wchar_t> Widened(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrowed(const wchar_t* text, DWORD length) {
    int size = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// The value of an environment variable, asked for by size and then read;
// false when it is not set.  The value can change between the two calls, so
// a read that no longer fits asks again.  It is read in UTF-16 and converted
// as the ANSI functions would: Wine's GetEnvironmentVariableA counts
// characters instead of bytes and cuts values with double-byte characters.
bool LookUpVariable(const std::string& name, std::string& value) {
    if (name.empty()) return false;
    std::vector<wchar_t> wideName = Widened(name);
    DWORD size = GetEnvironmentVariableW(wideName.data(), nullptr, 0);
    while (size != 0) {
        std::vector<wchar_t> buffer(size);
        DWORD length = GetEnvironmentVariableW(wideName.data(), buffer.data(), size);
        if (length < size) {
            value = Narrowed(buffer.data(), length);
            return true;
        }
        size = length;
    }
    return false;
}

void AppendReference(std::string& result, const std::string& name) {
    std::string value;
    if (LookUpVariable(name, value)) {
        result += value;
    } else {
        result += '%';
        result += name;
        result += '%';
    }
}

}  // namespace

std::string ExpandVariables(const char* text) {
    std::string result;
    const char* copyFrom = text;
    const char* opening = nullptr;
    for (const char* percent; (percent = FindAnsiChar(copyFrom, '%')) != nullptr; copyFrom = percent + 1) {
        if (!opening) {
            result.append(copyFrom, percent);
            opening = percent;
        } else {
            AppendReference(result, std::string(opening + 1, percent));
            opening = nullptr;
        }
    }
    // A reference left open at the end is ordinary text.
    result += opening ? opening : copyFrom;
    return result;
}
