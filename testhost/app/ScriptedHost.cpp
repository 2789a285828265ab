// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/app/ScriptedHost.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "testhost/DialogAnswerer.h"
#include "testhost/MessageBoxRecorder.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"

namespace {

void PrintLine(const std::string& line) {
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    // Flushed line by line, so that a reader at the other end of a pipe sees each step as it
    // happens and a crash loses none of the lines before it.
    fflush(stdout);
}

// A text with line breaks, each further line indented under the first.
std::string Indented(const std::string& text, const std::string& indent) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the carriage return of a pair only: "a\r\nb" becomes "a\n", the indent, then "b".
        // One standing alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
        if (text[i] == '\n') result += indent;
    }
    return result;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

void PrintBox(const BoxRecord& box) {
    PrintLine("  box " + Quoted(box.caption) + ", " + IconName(box.Icon()) + ", " + ButtonsName(box.Buttons()) +
              " -> " + AnswerName(box.answer));
    PrintLine("      " + Indented(box.text, "      "));
}

std::string DescribeEntry(DWORD entry, const PluginMenuItem& item) {
    // The buffer holds only the numbers, whose length is bounded. The plug-in's text may be of any
    // length and is appended outside it.
    char line[96];
    snprintf(line, sizeof line, "  %lu  flags %lu  state %lu  icon %-3lu ", static_cast<unsigned long>(entry),
             static_cast<unsigned long>(item.flags), static_cast<unsigned long>(item.state),
             static_cast<unsigned long>(item.icon));
    return line + std::string(item.text && *item.text ? item.text : "(no text)");
}

class Session {
public:
    explicit Session(const HostOptions& options) : host(options.settingsPath, options.hostArguments) {
        host.SetLanguageName(options.languageName);
        host.onStatusText = [](const std::string& text) { PrintLine("  status: " + Indented(text, "          ")); };
    }

    bool Start(const HostOptions& options) {
        loader.LoadProgramFolder(ExecutableFolder());
        for (const std::string& problem : loader.Problems()) PrintLine("host: skipped: " + problem);
        if (loader.Plugins().empty()) return false;
        boxes = std::make_unique<MessageBoxRecorder>(loader.Module());
        for (const LoadedPlugin& loaded : loader.Plugins()) {
            PrintLine("host: loaded " + loaded.path);
            if (loaded.module != loader.Module()) boxes->Watch(loaded.module);
        }
        // The hook patches a DLL's own import table: undone before the host frees it.
        loader.beforeUnload = [this](HMODULE module) {
            if (boxes) boxes->Unwatch(module);
        };
        boxes->SetQuestionAnswer(options.questionAnswer);
        boxes->onBox = PrintBox;
        size_t problemsBefore = loader.Problems().size();
        loader.Create(&host);
        for (size_t index = problemsBefore; index < loader.Problems().size(); ++index)
            PrintLine("host: " + loader.Problems()[index]);
        if (loader.Plugins().empty()) return false;
        for (size_t index = 0; index < loader.Plugins().size(); ++index) {
            const PluginVersionInfo& version = loader.Plugins()[index].versionInfo;
            PrintLine("host: plug-in " + Quoted(version.fileDescription) + ", version " + version.fileVersion +
                      ", by " + version.companyName);
            PrintMenu(index);
        }
        loader.onPrefixAsked = [](const std::string& argument, const char* prefix) {
            PrintLine("  host: CommandLineArgPrefix = " + (prefix ? Quoted(prefix) : std::string("null")) + ", for " +
                      argument);
        };
        Run({"initialise", ""}, [this] { loader.Initialise(); });
        for (const std::string& argument : loader.UnclaimedArguments())
            PrintLine("host: no plug-in takes the argument " + argument);
        if (!options.databasePath.empty()) {
            std::string name = options.lockAtStart ? "open locked" : "open";
            Run({name, options.databasePath}, [&] { loader.OpenDatabase(options.databasePath, options.lockAtStart); });
        }
        return true;
    }

    void Run(const ScriptEvent& event) {
        // The lambda may hold the event by reference because it runs before this call returns.
        Run(event, [this, &event] { Dispatch(event); });
    }

    // Returns false when the plug-in kept a host object.
    bool Stop() {
        PrintLine("> shutdown");
        loader.Shutdown();
        boxes.reset();
        for (const std::string& fault : loader.ContractFaults()) PrintLine("host: contract broken: " + fault);
        bool clean = loader.ContractFaults().empty() && host.LiveObjects() == 0 && host.OutsideReferences() == 0;
        PrintLine(clean ? "host: every host object was released"
                        : "host: the plug-in kept " + std::to_string(host.LiveObjects()) + " host objects and " +
                              std::to_string(host.OutsideReferences()) + " host API references");
        return clean;
    }

private:
    template <class Action>
    void Run(const ScriptEvent& event, Action action) {
        PrintLine("> " + event.name + (event.argument.empty() ? "" : " " + event.argument));
        // A copy, because the plug-in changes its table in place and a pointer would show the new
        // values on both sides.
        std::vector<PluginMenuItem> before = MenuItems();
        action();
        PrintMenuChanges(before);
    }

    // Saves go to every plug-in; the configuration and the About box are asked of the first, as
    // the host's plug-in list asks the one chosen in it.
    void Send(DWORD code, const char* path = nullptr) {
        bool toOne = code == MsgShowConfiguration || code == MsgShowAbout;
        BOOL result = toOne ? loader.SendTo(0, code) : loader.Send(code, reinterpret_cast<LPARAM>(path));
        if (result != TRUE) PrintLine("  OnMessage returned " + std::to_string(result));
    }

    void Dispatch(const ScriptEvent& event) {
        const std::string& name = event.name;
        if (name == "open") {
            // The plug-in is given a full path, whatever directory the script's own path was
            // relative to.
            loader.OpenDatabase(FullPath(event.argument));
        } else if (name == "save") {
            std::string path = host.GetDatabasePath();
            if (!loader.DatabaseOpen()) PrintLine("  no database is open: nothing to save");
            else Send(MsgDatabaseSaved, path.c_str());
        } else if (name == "saveas") {
            // Set before the message goes out, so that a plug-in asking for the database path
            // while handling it gets the new one.
            host.SetDatabasePath(FullPath(event.argument));
            std::string path = host.GetDatabasePath();
            Send(MsgDatabaseSavedAs, path.c_str());
        } else if (name == "lock") {
            // Only the note depends on the state. The call is made in either case, here and for
            // unlock.
            if (!loader.DatabaseOpen()) PrintLine("  no database is open: nothing to lock");
            loader.LockWorkspace();
        } else if (name == "unlock") {
            if (!loader.WorkspaceLocked()) PrintLine("  the workspace is not locked: nothing to unlock");
            loader.UnlockWorkspace();
        } else if (name == "close") {
            loader.CloseDatabase();
        } else if (name == "menu") {
            // Relies on the parser's rule that a menu argument is a single digit from 0 to 8,
            // since std::stoul throws on a text that is no number.
            loader.ChooseMenuEntry(static_cast<DWORD>(std::stoul(event.argument)));
        } else if (name == "options") {
            // Both "cancel" and a missing argument close the dialog.
            ShowOptions(event.argument == "ok" ? DialogAnswer::PressDefaultButton : DialogAnswer::Close);
        } else if (name == "about") {
            Send(MsgShowAbout);
        } else if (name == "answer") {
            // Holds for the questions that follow, until another answer event changes it.
            boxes->SetQuestionAnswer(event.argument == "yes" ? IDYES : IDNO);
        } else if (name == "append") {
            AppendToDatabase(event.argument);
        } else if (name == "wait") {
            WaitForSignal(event.argument);
        }
    }

    // Several hosts waiting on one event are let go at the same moment.
    static void WaitForSignal(const std::string& name) {
        // Creates the named event or opens the one that exists, so it does not matter which
        // process comes first. It is a manual-reset event, which stays set and so lets all waiters
        // through, not just one.
        HANDLE signal = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        if (!signal) {
            PrintLine("  cannot wait for the event " + name);
            return;
        }
        WaitForSingleObject(signal, INFINITE);
        CloseHandle(signal);
    }

    // Changes the open database's file as an edit that KeePass writes on save would.
    void AppendToDatabase(const std::string& line) {
        std::string path = host.GetDatabasePath();
        if (path.empty()) {
            PrintLine("  no database is open: nothing to append to");
            return;
        }
        // Binary mode keeps the line end as written. In text mode the "\n" would be expanded and
        // give "\r\r\n".
        std::ofstream file(path, std::ios::binary | std::ios::app);
        file << line << "\r\n";
        // One test covers opening, writing and flushing, because a stream that has failed stays
        // failed.
        if (!file.flush()) PrintLine("  cannot append to " + path);
    }

    void ShowOptions(DialogAnswer answer) {
        // Must be in place before the message is sent: a modal dialog keeps Send from returning
        // until something answers it.
        DialogAnswerer answerer(answer);
        answerer.onDialog = [answer](const std::string& title) {
            PrintLine("  dialog " + Quoted(title) + " -> " + AnswerName(answer));
        };
        Send(MsgShowConfiguration);
    }

    std::vector<PluginMenuItem> MenuItems(size_t plugin = 0) const {
        PluginMenuItem* items = loader.MenuItems(plugin);
        return std::vector<PluginMenuItem>(items, items + loader.MenuItemCount(plugin));
    }

    void PrintMenu(size_t plugin) const {
        PrintLine("host: menu of " + std::to_string(loader.MenuItemCount(plugin)) + " entries");
        std::vector<PluginMenuItem> items = MenuItems(plugin);
        for (DWORD entry = 0; entry < items.size(); ++entry) PrintLine(DescribeEntry(entry, items[entry]));
    }

    void PrintMenuChanges(const std::vector<PluginMenuItem>& before) const {
        std::vector<PluginMenuItem> after = MenuItems();
        // Compares only as many entries as both tables have. A change of text or icon alone prints
        // nothing.
        for (DWORD entry = 0; entry < after.size() && entry < before.size(); ++entry) {
            if (after[entry].flags != before[entry].flags || after[entry].state != before[entry].state)
                PrintLine("  menu now:" + DescribeEntry(entry, after[entry]).substr(1));
        }
    }

    // Destroyed from the bottom up: the recorder before the loader, and the loader before the host
    // that the plug-in refers to.
    TestHost host;
    PluginLoader loader;
    std::unique_ptr<MessageBoxRecorder> boxes;
};

}  // namespace

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // A result of 0 means failure, and one of MAX_PATH or more is the size that would have been
    // needed. In both cases the path is returned as it was given. The file itself need not exist.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

int RunScriptedHost(const HostOptions& options) {
    Session session(options);
    bool started = session.Start(options);
    if (started)
        for (const ScriptEvent& event : options.events) session.Run(event);
    // Runs after a failed start too, where the events are skipped but the plug-in may already be
    // loaded.
    bool clean = session.Stop();
    return started && clean ? 0 : 1;
}
