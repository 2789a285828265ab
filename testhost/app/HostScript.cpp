// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/app/HostScript.h"

#include <algorithm>
#include <fstream>

namespace {

enum class Arity { None, Required, Optional };

struct EventKind {
    const char* name;
    Arity arity;
};

const EventKind eventKinds[] = {
    {"open", Arity::Required}, {"save", Arity::None},     {"saveas", Arity::Required}, {"close", Arity::None},
    {"lock", Arity::None},     {"unlock", Arity::None},   {"menu", Arity::Required},   {"options", Arity::Optional},
    {"about", Arity::None},    {"answer", Arity::Required}, {"append", Arity::Required},  {"wait", Arity::Required},
};

const EventKind* FindKind(const std::string& name) {
    const EventKind* end = std::end(eventKinds);
    const EventKind* kind = std::find_if(std::begin(eventKinds), end, [&](const EventKind& k) { return name == k.name; });
    return kind == end ? nullptr : kind;
}

bool IsMenuEntryNumber(const std::string& text) {
    // The length test turns away an empty text and numbers such as "10".
    return text.size() == 1 && text[0] >= '0' && text[0] <= '8';
}

// The argument's own rules; empty when it is fine.
std::string ArgumentProblem(const ScriptEvent& event) {
    // The name must be in the table, since the lookup is dereferenced unchecked. Both parsers test
    // it first.
    const EventKind& kind = *FindKind(event.name);
    if (kind.arity == Arity::Required && event.argument.empty()) return event.name + " needs an argument";
    if (kind.arity == Arity::None && !event.argument.empty()) return event.name + " takes no argument";
    if (event.name == "menu" && !IsMenuEntryNumber(event.argument)) return "menu takes an entry number from 0 to 8";
    if (event.name == "answer" && event.argument != "yes" && event.argument != "no") return "answer takes yes or no";
    if (event.name == "options" && !event.argument.empty() && event.argument != "ok" && event.argument != "cancel")
        return "options takes ok or cancel";
    return "";
}

bool AddEvent(ScriptEvent event, std::vector<ScriptEvent>& events, std::string& error) {
    // Also clears an earlier error when the event is fine.
    error = ArgumentProblem(event);
    if (!error.empty()) return false;
    events.push_back(std::move(event));
    return true;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool IsEventName(const std::string& word) {
    return FindKind(word) != nullptr;
}

bool ParseEventWords(const std::vector<std::string>& words, size_t& index, std::vector<ScriptEvent>& events,
                     std::string& error) {
    for (; index < words.size() && IsEventName(words[index]); ++index) {
        ScriptEvent event{words[index], ""};
        Arity arity = FindKind(event.name)->arity;
        bool hasNext = index + 1 < words.size();
        // A required argument is taken whatever it says: "menu save" fails as a bad entry number.
        // With no word left it stays empty and AddEvent reports it.
        if (arity == Arity::Required && hasNext) event.argument = words[++index];
        // Any other word is left for the next round, so "options save" gives two events, and
        // "options ok save" gives two as well.
        if (arity == Arity::Optional && hasNext && (words[index + 1] == "ok" || words[index + 1] == "cancel"))
            event.argument = words[++index];
        if (!AddEvent(std::move(event), events, error)) return false;
    }
    return true;
}

bool ParseScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script " + path;
        return false;
    }
    std::string line;
    // Blank and comment lines count too, so the number in an error is the one an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        size_t blank = line.find_first_of(" \t");
        // Only the first blank separates, so a path with spaces needs no quotes: "open  C:\My
        // Files\a.kdb" gives the argument "C:\My Files\a.kdb".
        ScriptEvent event{line.substr(0, blank), blank == std::string::npos ? "" : Trimmed(line.substr(blank))};
        std::string problem = IsEventName(event.name) ? "" : "unknown event \"" + event.name + "\"";
        // The problem text doubles as the result: it stays empty when the event was added.
        if (problem.empty()) AddEvent(std::move(event), events, problem);
        if (!problem.empty()) {
            error = path + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}
