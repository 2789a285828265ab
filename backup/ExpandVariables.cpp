#include "backup/ExpandVariables.h"

#include <windows.h>

#include <vector>

#include "plugin/AnsiText.h"

namespace {

// The value of an environment variable, asked for by size and then read;
// false when it is not set.  The value can change between the two calls, so
// a read that no longer fits asks again.
bool LookUpVariable(const std::string& name, std::string& value) {
    if (name.empty()) return false;
    DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    while (size != 0) {
        std::vector<char> buffer(size);
        DWORD length = GetEnvironmentVariableA(name.c_str(), buffer.data(), size);
        if (length < size) {
            value.assign(buffer.data(), length);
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
