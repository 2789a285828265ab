// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/ConfigFile.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace {

const char SettingsSection[] = "Settings";
const char NoValueSection[] = "NoValue";
const char EnforcedSection[] = "KeePass";
// The profile call hands back its default text for a missing key; the leading control character
// keeps this one apart from ordinary texts.
const char Absent[] = "\x01" "absent";

std::string ReadRaw(const std::string& path, const char* section, const std::string& key) {
    std::vector<char> buffer(4096);
    GetPrivateProfileStringA(section, key.c_str(), Absent, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    return buffer.data();
}

}  // namespace

ConfigFile::ConfigFile(std::string path) : path_(std::move(path)) {}

ConfigFile::State ConfigFile::StateOf(const std::string& key) const {
    if (ReadRaw(path_, SettingsSection, key) != Absent) return State::Text;
    if (ReadRaw(path_, NoValueSection, key) != Absent) return State::NoValue;
    return State::NeverStored;
}

std::string ConfigFile::Text(const std::string& key) const {
    std::string text = ReadRaw(path_, SettingsSection, key);
    return text == Absent ? std::string() : text;
}

bool ConfigFile::SetText(const std::string& key, const std::string& text) {
    if (Refuses(key)) return false;
    WritePrivateProfileStringA(NoValueSection, key.c_str(), nullptr, path_.c_str());
    // Reading strips one enclosing pair of quotes, so a text of two blanks comes back as two
    // blanks.
    std::string quoted = "\"" + text + "\"";
    return WritePrivateProfileStringA(SettingsSection, key.c_str(), quoted.c_str(), path_.c_str()) != FALSE;
}

bool ConfigFile::SetNoValue(const std::string& key) {
    if (Refuses(key)) return false;
    WritePrivateProfileStringA(SettingsSection, key.c_str(), nullptr, path_.c_str());
    return WritePrivateProfileStringA(NoValueSection, key.c_str(), "1", path_.c_str()) != FALSE;
}

void ConfigFile::Erase(const std::string& key) {
    WritePrivateProfileStringA(SettingsSection, key.c_str(), nullptr, path_.c_str());
    WritePrivateProfileStringA(NoValueSection, key.c_str(), nullptr, path_.c_str());
}

void ConfigFile::Clear() {
    DeleteFileA(path_.c_str());
}

std::optional<std::string> EnforcedFile::Value(const std::string& key) const {
    // An empty name would have the profile functions read the Windows folder's file.
    if (path_.empty()) return std::nullopt;
    std::string text = ReadRaw(path_, EnforcedSection, key);
    if (text == Absent) return std::nullopt;
    return text;
}
