// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostObjects.h"
#include "host/ModalBox.h"
#include "settings/SettingsRecord.h"
#include "text/AnsiText.h"
#include "text/ExpandVariables.h"
#include "text/FormatText.h"
#include "settings/IntegerValue.h"
#include "settings/SettingKeys.h"

namespace {

constexpr char OptionDestination[] = "quillvane.dest:";
constexpr char OptionKeepCount[] = "quillvane.cnt:";
constexpr char OptionPrefixOnOpen[] = "quillvane.prfxo:";
constexpr char OptionPrefixOnSave[] = "quillvane.prfxs:";
constexpr char OptionProgram[] = "quillvane.prog:";
constexpr char OptionShowWindow[] = "quillvane.show:";

constexpr size_t ReasonSize = 200;

struct ArgumentError {
    std::string argument;
    std::string reason;
};

// What every option reader needs: the host's two objects, and the errors to
// report once both are given back.
struct CommandLineContext {
    IKpCommandLineArgs* commandLine;
    IKpPathUtilities* pathUtilities;  // may be null: then no path can be accepted
    std::vector<ArgumentError> errors;

    // The box names the occurrence as the user typed it.
    void Report(const char* option, DWORD index, const char* reason) {
        const char* argument = commandLine->GetArgumentText(option, index);
        errors.push_back({argument ? argument : "", reason});
    }
    bool IsUsablePath(const std::string& path) const {
        return pathUtilities->ValidatePath(path.c_str(), PathUsableOnCommandLine) != FALSE;
    }
};

void ReadDestinations(CommandLineContext& context, SettingsRecord& state) {
    const char* value;
    for (DWORD index = 0; (value = context.commandLine->GetOptionAt(OptionDestination, index)) != nullptr; ++index) {
        if (context.IsUsablePath(ExpandVariables(value))) {
            state.destLocked = TRUE;
        } else {
            context.Report(OptionDestination, index, "ignored because destination is invalid");
        }
    }
}

// Takes the digits after one optional '-' and any leading zeros, and reports
// any value that was not exactly such a number.
void ReadKeepCount(CommandLineContext& context, SettingsRecord& state) {
    const char* value = context.commandLine->GetOption(OptionKeepCount);
    if (!value) return;
    bool negative = value[0] == '-';
    const char* rest = negative ? value + 1 : value;
    while (*rest == '0') ++rest;
    int count = IntegerValue(rest);
    if (count == 0) count = 1;
    char used[16];
    FormatText(used, "%d", count);
    if (strcmp(used, rest) != 0 || negative) {
        char reason[ReasonSize];
        FormatText(reason,
                   "partially ignored because option not entirely of integer type or negative.\n\"%s\" will be used instead",
                   used);
        context.Report(OptionKeepCount, 0, reason);
    }
    static_assert(MaxKeepCount == 99, "the out-of-range reason names the limit");
    if (count > MaxKeepCount) {
        context.Report(OptionKeepCount, 0, "ignored because it was out of range (>99).\n\"99\" will be used instead");
        count = MaxKeepCount;
    }
    state.keepXBackups = count;
    state.cntLocked = TRUE;
}

void ReadPrefix(const CommandLineContext& context, const char* option, char (&prefix)[PathFieldSize], BOOL& locked) {
    const char* value = context.commandLine->GetOption(option);
    if (!value) return;
    CopyCut(prefix, ExpandVariables(value).c_str());
    locked = TRUE;
}

void ReadProgram(CommandLineContext& context, SettingsRecord& state) {
    const char* value = context.commandLine->GetOption(OptionProgram);
    if (!value) return;
    std::string program = ExpandVariables(value);
    if (!context.IsUsablePath(program)) {
        context.Report(OptionProgram, 0, "ignored because the program path is invalid");
        return;
    }
    CopyCut(state.extPrgPath, program.c_str());
    state.progLocked = TRUE;
}

void ReadShowWindow(CommandLineContext& context, SettingsRecord& state) {
    const char* value = context.commandLine->GetOption(OptionShowWindow);
    if (!value) return;
    int number = IntegerValue(value);
    state.showWindow = number > 0 ? TRUE : FALSE;
    if (number != 0 && number != 1) {
        char reason[ReasonSize];
        FormatText(reason, "partially ignored because option not \"1\" or \"0\"\n\"%d\" will be used instead",
                 state.showWindow);
        context.Report(OptionShowWindow, 0, reason);
    }
    state.showLocked = TRUE;
}

}  // namespace

// Without a command-line object there are no options; without the path
// utilities no destination or program can be checked, so none is taken.
// Every option is read before the first box, and the host's objects are
// given back by then: nothing of the host's is held while a box is up.
void ParseCommandLine(SettingsRecord& state) {
    HWND mainWindow = HostMainWindow();
    std::vector<ArgumentError> errors;
    {
        HostRef<IKpCommandLineArgs> commandLine = OpenCommandLine();
        HostRef<IKpPathUtilities> pathUtilities = OpenPathUtilities();
        if (!commandLine) return;
        CommandLineContext context{commandLine.Get(), pathUtilities.Get(), {}};
        if (pathUtilities) ReadDestinations(context, state);
        ReadKeepCount(context, state);
        ReadPrefix(context, OptionPrefixOnOpen, state.prefixOnOpen, state.prfxoLocked);
        ReadPrefix(context, OptionPrefixOnSave, state.prefixOnSave, state.prfxsLocked);
        if (pathUtilities) ReadProgram(context, state);
        ReadShowWindow(context, state);
        errors = std::move(context.errors);
        // Given back in the order they were obtained.
        commandLine.Reset();
        pathUtilities.Reset();
    }
    for (const ArgumentError& error : errors) ReportArgumentError(mainWindow, error.argument.c_str(), error.reason.c_str());
}

void ReportArgumentError(HWND parent, const char* argument, const char* reason) {
    // A host that breaks its word and gives no argument text still gets a box.
    std::string message = std::string("Command line argument \"") + (argument ? argument : "") + "\" " + reason + ".";
    ShowBox(parent, message.c_str(), MB_OK | MB_ICONERROR);
}
