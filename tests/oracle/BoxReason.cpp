// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/oracle/BoxReason.h"

#include <cstring>

std::string SystemText(DWORD error) {
    char text[1024] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    std::string description = text;
    while (!description.empty() && strchr("\r\n ", description.back())) description.pop_back();
    return description;
}

std::string WithReason(const std::string& text, DWORD error, const std::string& file) {
    if (error == ERROR_SUCCESS) return text;
    return text + "\n\n" + SystemText(error) + (file.empty() ? "" : "\n" + file);
}

std::string StatusWithReason(const std::string& text, DWORD error) {
    return error == ERROR_SUCCESS ? text : text + " " + SystemText(error);
}
