// SPDX-License-Identifier: GPL-2.0-or-later
// QuillvaneHost.exe: the scripted test host, or with --interactive a window
// to try the plug-in in.  See the README for its events and options.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testhost/PluginLoader.h"
#include "testhost/app/HostScript.h"
#include "testhost/app/InteractiveHost.h"
#include "testhost/app/ScriptedHost.h"

namespace {

// Goes to stdout for --help and to stderr after a parse error. Nothing ties it to the branches of
// ParseArguments, so an option added there has to be added here by hand.
const char usage[] =
    "usage: QuillvaneHost.exe [--settings FILE] [--language NAME] [--answer yes|no]\n"
    "                         [--database PATH [-lock]] [--script FILE]\n"
    "                         [-quillvane.NAME:VALUE ...] [EVENT ...]\n"
    "events: open PATH | save | saveas PATH | close | lock | unlock | menu N | options [ok|cancel]\n"
    "        | about | answer yes|no | append LINE | wait EVENT\n"
    "   or: QuillvaneHost.exe --interactive [--settings FILE] [--language NAME]\n"
    "                         [--database PATH [-lock]] [--screenshot] [-quillvane.NAME:VALUE ...]\n";

// As the host takes them: a dash or a slash, then the plug-in's prefix in any letter case.
bool IsPluginOption(const std::string& word) {
    static const char prefix[] = "quillvane.";
    // sizeof counts the terminating zero, 11 for the ten letters of the prefix, which here makes
    // up for the dash. "-quillvane." is 11 long and fails; "-quillvane.c" is 12 and passes, so at
    // least one character must follow the dot.
    return word.size() > sizeof prefix && (word[0] == '-' || word[0] == '/') &&
           _strnicmp(word.c_str() + 1, prefix, sizeof prefix - 1) == 0;
}

// Fills `options` from the words; false with `error` set on a bad word.
bool ParseArguments(const std::vector<std::string>& words, HostOptions& options, std::string& error) {
    // Set before the loop so that --settings can replace it; of several, the last one wins.
    options.settingsPath = BesideExecutable("QuillvaneHost.ini");
    size_t index = 0;
    while (index < words.size()) {
        const std::string& word = words[index];
        // An option that needs a value but comes last matches no branch below and ends in the
        // "unknown or incomplete" error.
        bool hasValue = index + 1 < words.size();
        if (IsEventName(word)) {
            if (!ParseEventWords(words, index, options.events, error)) return false;
            // Skips the ++index at the bottom: ParseEventWords has to move index past the words it
            // takes, or the loop would see the same event again.
            continue;
        }
        if (IsPluginOption(word)) {
            options.hostArguments.push_back(word);
        } else if ((word[0] == '-' || word[0] == '/') && _stricmp(word.c_str() + 1, "lock") == 0) {
            // Kept among the host arguments as well as in the flag, since -lock is part of what
            // the command-line object holds.
            options.hostArguments.push_back(word);
            options.lockAtStart = true;
        } else if (word == "--settings" && hasValue) {
            options.settingsPath = FullPath(words[++index]);
        } else if (word == "--language" && hasValue) {
            options.languageName = words[++index];
        } else if (word == "--answer" && hasValue && (words[index + 1] == "yes" || words[index + 1] == "no")) {
            // Another value than yes or no fails the condition above, so the error names --answer
            // and not the value.
            options.questionAnswer = words[++index] == "yes" ? IDYES : IDNO;
        } else if (word == "--script" && hasValue) {
            if (!ParseScriptFile(words[++index], options.events, error)) return false;
        } else if (word == "--interactive") {
            options.interactive = true;
        } else if (word == "--database" && hasValue) {
            options.databasePath = FullPath(words[++index]);
        } else if (word == "--screenshot") {
            options.interactive = options.screenshot = true;
        } else {
            error = "unknown or incomplete argument \"" + word + "\"";
            return false;
        }
        ++index;
    }
    // Checked after the loop, so the order of the words does not matter and events read from a
    // --script file count too.
    if (options.interactive && !options.events.empty()) {
        error = "events belong to the scripted mode; the interactive mode takes its events from its menus";
        return false;
    }
    // Also waits for the whole line: -lock may stand before --database.
    if (options.lockAtStart && options.databasePath.empty()) {
        error = "-lock locks the database given with --database";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        fputs(usage, stdout);
        return 0;
    }
    HostOptions options;
    std::string error;
    if (!ParseArguments(words, options, error)) {
        fprintf(stderr, "QuillvaneHost: %s\n%s", error.c_str(), usage);
        // 2 marks a bad command line, apart from the 0 and 1 that RunScriptedHost returns.
        return 2;
    }
    return options.interactive ? RunInteractiveHost(options) : RunScriptedHost(options);
}
