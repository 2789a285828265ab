// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted host's events: parsed from command-line words or from a
// script file with one event a line ("#" starts a comment line).
#pragma once

#include <string>
#include <vector>

struct ScriptEvent {
    std::string name;      // open, save, saveas, close, lock, unlock, menu, options, about, answer, append
    std::string argument;  // path, entry number, ok|cancel, yes|no, a line; may be empty
};

// Reads the event words from `words[index]` on, stopping at the first word
// that is not an event; false with `error` set when an event is malformed.
bool ParseEventWords(const std::vector<std::string>& words, size_t& index, std::vector<ScriptEvent>& events,
                     std::string& error);
bool ParseScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

bool IsEventName(const std::string& word);
