// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/FailureReason.h"

#include "text/FormatText.h"

namespace {

struct LocalText {
    char* text = nullptr;
    LocalText() = default;
    LocalText(const LocalText&) = delete;
    LocalText& operator=(const LocalText&) = delete;
    ~LocalText() { LocalFree(text); }
};

}  // namespace

std::string SystemErrorText(DWORD error) {
    LocalText message;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<char*>(&message.text), 0, nullptr);
    if (length == 0 || !message.text) {
        // An error the system cannot describe is still told by its number.
        char number[16];
        FormatText(number, "%lu", error);
        return number;
    }
    std::string text(message.text, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string WithReason(const std::string& text, DWORD error, const std::string& file, const std::string& named) {
    if (error == ERROR_SUCCESS) return text;
    std::string reason = text + "\n\n" + SystemErrorText(error);
    if (!file.empty() && file != named) reason += "\n" + file;
    return reason;
}
