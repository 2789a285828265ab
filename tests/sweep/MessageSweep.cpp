// SPDX-License-Identifier: GPL-2.0-or-later
// Host messages of every code with null, empty and 10,000-character first
// parameters: first each code alone, before and after the initialisation
// message, then random sequences of codes and parameters (menu command ids,
// paths, numbers), with host objects refused now and then and the options
// dialog answered with OK, Cancel or a close request.  After every message
// OnMessage has answered 1, the menu keeps its nine entries and its texts at
// the same places, and entry 1 is greyed exactly while no database is open.
#include <gtest/gtest.h>

#include <array>

#include "plugin/QuillvaneImpl.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/sweep/SweepCase.h"

namespace {

const std::vector<DWORD> codes = {0,  1,  2,  3,  4,  48,         49,         50,         51,         52,
                                  53, 54, 57, 58, 59, 0xff000000, 0xff000001, 0xff000002, 0xffffffff, 0x80000000};

// Codes whose first parameter the plug-in reads as a path.
bool TakesPath(DWORD code) {
    return code == MsgDatabaseSaved || code == MsgDatabaseSavedAs || code == MsgBackupNow;
}

enum class First { Null, Empty, Long, Database, NoBackslash, CommandId, Number, Count };

const char* FirstName(First first) {
    static const char* const names[] = {"null", "empty", "10,000 characters", "the database", "no backslash",
                                        "a command id", "a number"};
    return names[static_cast<int>(first)];
}

struct Message {
    DWORD code;
    First first;
    LPARAM number;  // for a command id or a number
    LPARAM second;
};

std::string Describe(const Message& message) {
    char code[16];
    snprintf(code, sizeof code, "%#lx", message.code);
    return std::string(code) + " with " + FirstName(message.first) +
           (message.first >= First::CommandId ? " " + std::to_string(message.number) : "");
}

// Texts that must outlive the message they are sent with.
class Parameters {
public:
    explicit Parameters(const SweepCase& sweepCase)
        : database_(sweepCase.In("Data\\Passwords.kdb")), long_(10000, 'm'), noBackslash_("Passwords.kdb") {}

    const std::string& Database() const { return database_; }
    LPARAM FirstOf(const Message& message) const {
        switch (message.first) {
            case First::Null: return 0;
            case First::Empty: return Address(empty_);
            case First::Long: return Address(long_);
            case First::Database: return Address(database_);
            case First::NoBackslash: return Address(noBackslash_);
            default: return message.number;
        }
    }

private:
    static LPARAM Address(const std::string& text) { return reinterpret_cast<LPARAM>(text.c_str()); }
    std::string database_;
    std::string long_;
    std::string noBackslash_;
    std::string empty_;
};

Message RandomMessage(SweepRandom& random) {
    DWORD code = random.Pick(codes);
    First first = static_cast<First>(random.Below(static_cast<size_t>(First::Count)));
    // A path-taking code is never sent a number: no host hands it anything but a text.
    if (TakesPath(code) && first >= First::CommandId) first = First::Database;
    LPARAM number = first == First::CommandId ? static_cast<LPARAM>(PluginLoader::FirstCommandId + random.Below(10))
                                              : static_cast<LPARAM>(random.Next() & 0xFFFFFFFF);
    return {code, first, number, static_cast<LPARAM>(random.Next() & 0xFFFF)};
}

const std::vector<GUID> refusableClasses = {CLSID_KpConfigRead, CLSID_KpConfigWrite, CLSID_KpCommandLineArgs,
                                            CLSID_KpPathUtilities};

// The menu as the host sees it must stay whole and in place.
class MenuWatch {
public:
    explicit MenuWatch(SweepCase& sweepCase) : case_(sweepCase) {
        for (DWORD entry = 0; entry < 9; ++entry) texts_[entry] = sweepCase.Menu()[entry].text;
    }
    void Check(const Message& message, bool databaseOpen) {
        for (DWORD entry = 0; entry < 9; ++entry)
            if (case_.Menu()[entry].text != texts_[entry])
                case_.Fail("menu text " + std::to_string(entry) + " moved after " + Describe(message));
        bool greyed = (case_.Menu()[EntryBackupNow].flags & MenuGreyed) != 0;
        if (greyed == databaseOpen) case_.Fail("back-up-now entry greyed wrongly after " + Describe(message));
    }

private:
    SweepCase& case_;
    std::array<const char*, 9> texts_{};
};

}  // namespace

TEST(BadInputSweep, MessagesOfEveryCodeWithAnyFirstParameterEndEveryCaseCleanly) {
    const KnownTexts texts;
    RunSurface("messages", [&](SweepCase& sweepCase, SweepRandom& random, int index) {
        Parameters parameters(sweepCase);
        MakeDirectories(sweepCase.In("One\\SavedDBs"));
        MakeDirectory(sweepCase.In("Data"));
        WriteFile(parameters.Database(), "the database");
        sweepCase.host.SetDatabasePath(parameters.Database());
        sweepCase.WriteSettings({{"Quillvane.Destination.1", sweepCase.In("One")},
                                 {"Quillvane.BackupOnOpen", random.OneIn(2) ? "True" : "False"}});
        std::vector<Message> messages;
        bool initialise = true;
        int systematic = static_cast<int>(codes.size()) * 3 * 2;
        if (index < systematic) {
            messages.push_back({codes[index % codes.size()], static_cast<First>(index / codes.size() % 3), 0, 0});
            initialise = index < systematic / 2;
        } else {
            int count = random.Between(1, 12);
            for (int n = 0; n < count; ++n) messages.push_back(RandomMessage(random));
            initialise = !random.OneIn(4);
            if (random.OneIn(6)) sweepCase.host.RefuseClass(random.Pick(refusableClasses));
        }
        const std::vector<DialogAnswer> answers = {DialogAnswer::Close, DialogAnswer::PressDefaultButton};
        if (random.OneIn(3)) sweepCase.dialogClick = 1008;
        else sweepCase.dialogAnswer = random.Pick(answers);
        sweepCase.questionAnswers = {IDYES, IDNO};
        for (const Message& message : messages) sweepCase.description += Describe(message) + "; ";
        if (!initialise) sweepCase.description += "not initialised";

        if (!sweepCase.Start({}, initialise)) return;
        MenuWatch menu(sweepCase);
        bool databaseOpen = false;
        for (const Message& message : messages) {
            if (!sweepCase.Send(message.code, parameters.FirstOf(message), message.second))
                sweepCase.Fail("OnMessage did not answer 1 to " + Describe(message));
            if (message.code == MsgDatabaseOpened) databaseOpen = true;
            if (message.code == MsgDatabaseClosed) databaseOpen = false;
            menu.Check(message, databaseOpen);
        }
        sweepCase.ExpectKnownEvents(KnownEvents(texts, {}));
    });
}
