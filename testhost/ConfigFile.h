// SPDX-License-Identifier: GPL-2.0-or-later
// The test host's settings file.  A key is in one of three states: never
// stored, stored with no value, or stored with a text (which may be empty).
// Texts live in section [Settings], quoted so blanks survive; keys with no
// value are listed in section [NoValue].  Only tests set a key to no value:
// the configuration store deletes a key for a null text, as KeePass's does.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ConfigFile {
public:
    enum class State { NeverStored, NoValue, Text };

    explicit ConfigFile(std::string path);

    const std::string& Path() const { return path_; }
    State StateOf(const std::string& key) const;
    // The stored text; empty for the other two states.
    std::string Text(const std::string& key) const;
    bool SetText(const std::string& key, const std::string& text);
    bool SetNoValue(const std::string& key);
    void Erase(const std::string& key);
    void Clear();

    // Makes every store of this key fail, as a host that refuses it would.
    void RefuseStoresOf(const std::string& key) { refused_.insert(key); }
    bool Refuses(const std::string& key) const { return refused_.count(key) != 0; }

    // The keys the plug-in asked for through GetString, in order.
    const std::vector<std::string>& StringReads() const { return stringReads_; }
    void NoteStringRead(const std::string& key) { stringReads_.push_back(key); }
    void ClearStringReads() { stringReads_.clear(); }

private:
    std::string path_;
    std::set<std::string> refused_;
    std::vector<std::string> stringReads_;
};

// An administrator's KeePass.enforced.ini, read as KeePass reads it: keys in
// section [KeePass], in any letter case; a key the file holds, even with an
// empty value, is the one every read gives, whatever the settings file holds.
// Nothing writes it but the tests.
class EnforcedFile {
public:
    explicit EnforcedFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // The key's value; none when the file does not hold the key.
    std::optional<std::string> Value(const std::string& key) const;

private:
    std::string path_;
};
