// SPDX-License-Identifier: GPL-2.0-or-later
// Destination cursors read straight from the settings record and the test
// host's store, whose read log shows which keys the list asked for.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/DestinationList.h"
#include "host/HostObjects.h"
#include "settings/SettingsRecord.h"
#include "tests/unit/HostedUnitTest.h"

namespace {

// Walks destination cursors over the two sources of the list and checks what they return, which
// keys they read and which boxes they show. Stored destinations lie in the host's configuration
// under keys numbered from 1; once destLocked is set, a cursor takes the host's command-line
// arguments instead. Enumerate calls NextDestination until it returns the empty text, which marks
// the end of a walk. The read log and the recorded boxes belong to the test, not to a cursor, so a
// second walk in the same test adds to them.
std::string KeyOf(int number) {
    return "Quillvane.Destination." + std::to_string(number);
}

class DestinationListTest : public HostedUnitTest {
protected:
    void Store(int number, const std::string& destination) { host.Config().SetText(KeyOf(number), destination); }

    // Options on the host's command line that lock the destinations.
    void LockTo(std::vector<std::string> arguments) {
        // LoadSettings does not run in these tests, so the lock it would derive from the arguments
        // is set by hand; without the flag a cursor would read the stored keys.
        host.SetArguments(std::move(arguments));
        GetSettings().destLocked = TRUE;
    }

    // One whole enumeration, as the backup run and the options dialog make it.
    static std::vector<std::string> Enumerate(DestinationCursor& walk) {
        std::vector<std::string> list;
        for (std::string text = walk.NextDestination(); !text.empty(); text = walk.NextDestination())
            list.push_back(text);
        return list;
    }
    static std::vector<std::string> Enumerate() {
        DestinationCursor walk;
        return Enumerate(walk);
    }

    const std::vector<std::string>& Reads() { return host.Config().StringReads(); }

    // Constructed with the fixture, before a test stores anything, so the tests rely on the list
    // being read in NextDestination and not in the constructor.
    DestinationCursor cursor;
};

TEST_F(DestinationListTest, NoDestinationGivesTheEmptyTextAtOnce) {
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_EQ(Reads(), std::vector<std::string>{KeyOf(1)});
    // The walk read its list once: the next call gives the empty text again without a read.
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_EQ(Reads(), std::vector<std::string>{KeyOf(1)});
}

TEST_F(DestinationListTest, TwoKeysGiveTwoDestinationsThenTheEmptyTextAgainAndAgain) {
    Store(1, "C:\\One");
    Store(2, "C:\\Two");
    EXPECT_EQ(cursor.NextDestination(), "C:\\One");
    EXPECT_EQ(cursor.NextDestination(), "C:\\Two");
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_EQ(cursor.NextDestination(), "");
}

// As a run started from inside another run's box, or the options dialog
// filling its list, walks the list while the outer run waits.
TEST_F(DestinationListTest, AWalkStartedInTheMiddleOfAnotherLeavesTheOtherWhereItWas) {
    Store(1, "C:\\One");
    Store(2, "C:\\Two");
    Store(3, "C:\\Three");
    EXPECT_EQ(cursor.NextDestination(), "C:\\One");
    // This walk has a cursor of its own. If the position were shared, it would run to the end here
    // and the outer cursor could not go on with the second destination.
    EXPECT_EQ(Enumerate(), (std::vector<std::string>{"C:\\One", "C:\\Two", "C:\\Three"}));
    EXPECT_EQ(cursor.NextDestination(), "C:\\Two");
    EXPECT_EQ(cursor.NextDestination(), "C:\\Three");
    EXPECT_EQ(cursor.NextDestination(), "");
}

TEST_F(DestinationListTest, EachReadHoldsNoHostObjectOnceItReturns) {
    Store(1, "C:\\One");
    EXPECT_EQ(cursor.NextDestination(), "C:\\One");
    EXPECT_EQ(host.LiveObjects(), 0);
    // The cursor has already given one destination and keeps its position when the source changes,
    // so its next call asks for the second argument. That one holds a '|' and brings up the box
    // the callback needs.
    LockTo({"-quillvane.dest:C:\\One", "-quillvane.dest:C:\\Bad|Name"});
    boxes->onBox = [this](const BoxRecord&) {
        EXPECT_EQ(host.LiveObjects(), 0) << "a host object held across the box";
    };
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_EQ(boxes->Boxes().size(), 1u);
}

TEST_F(DestinationListTest, ListEndsAtTheFirstEmptyKey) {
    Store(1, "C:\\One");
    Store(2, "C:\\Two");
    Store(3, "");
    Store(4, "C:\\Four");
    EXPECT_EQ(Enumerate(), (std::vector<std::string>{"C:\\One", "C:\\Two"}));
    // Key 3 is in the log because its empty value is what ends the walk; key 4 holds a destination
    // but is not asked for.
    EXPECT_EQ(Reads(), (std::vector<std::string>{KeyOf(1), KeyOf(2), KeyOf(3)}));
}

TEST_F(DestinationListTest, HundredDestinationsAreAllGivenAndKeyHundredAndOneIsNeverRead) {
    std::vector<std::string> stored;
    // One key more than the limit of 100 is filled, so the walk must stop by its count and not
    // because it met an empty key.
    for (int n = 1; n <= 101; ++n) {
        stored.push_back("C:\\Backups\\" + std::to_string(n));
        Store(n, stored.back());
    }
    stored.pop_back();
    EXPECT_EQ(Enumerate(cursor), stored);
    ASSERT_EQ(Reads().size(), 100u);
    EXPECT_EQ(Reads().back(), "Quillvane.Destination.100");
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_EQ(Reads().size(), 100u) << "a call past the limit read a key";
    // A new cursor begins at key 1 again: the limit counts within one walk.
    EXPECT_EQ(DestinationCursor().NextDestination(), "C:\\Backups\\1");
}

TEST_F(DestinationListTest, ConfiguredDestinationIsGivenAsStoredWithoutExpansion) {
    SetEnvironmentVariableA("DBDIR", "C:\\Data");
    // The blanks at both ends and the variable, which is set, would show trimming or expansion as
    // a changed text.
    Store(1, " %DBDIR%\\Backups ");
    EXPECT_EQ(cursor.NextDestination(), " %DBDIR%\\Backups ");
    SetEnvironmentVariableA("DBDIR", nullptr);
}

TEST_F(DestinationListTest, CommandLineDestinationsReplaceTheStoreWhichIsNeverRead) {
    Store(1, "C:\\Stored");
    std::string temp = TempDirectory();
    SetEnvironmentVariableA("QV_BACKUP_ROOT", temp.c_str());
    LockTo({"-quillvane.dest:%QV_BACKUP_ROOT%\\One", "-quillvane.dest:C:\\Two"});
    EXPECT_EQ(Enumerate(), (std::vector<std::string>{temp + "\\One", "C:\\Two"}));
    EXPECT_TRUE(Reads().empty());
    EXPECT_TRUE(boxes->Boxes().empty());
    // The environment belongs to the whole process, so the variable is removed before another test
    // can see it.
    SetEnvironmentVariableA("QV_BACKUP_ROOT", nullptr);
}

TEST_F(DestinationListTest, InvalidSecondCommandLineDestinationEndsTheListWithOneBoxNamingIt) {
    LockTo({"-quillvane.dest:C:\\One", "-quillvane.dest:C:\\Bad|Name", "-quillvane.dest:C:\\Three"});
    // The invalid argument ends the list and is not skipped, so the valid third one is not given.
    EXPECT_EQ(Enumerate(), std::vector<std::string>{"C:\\One"});
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const BoxRecord& box = boxes->Boxes()[0];
    EXPECT_EQ(box.text, "Command line argument \"-quillvane.dest:C:\\Bad|Name\" ignored because destination is invalid.");
    EXPECT_EQ(box.Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(box.owner, host.GetMainWindowHandle());
    // Nothing is cached: the next enumeration shows the box again.
    EXPECT_EQ(Enumerate(), std::vector<std::string>{"C:\\One"});
    EXPECT_EQ(boxes->Boxes().size(), 2u);
}

TEST_F(DestinationListTest, CommandLineOccurrenceIsExpandedAndValidated) {
    LockTo({"-quillvane.dest:C:\\Fine", "-quillvane.dest:%QV_BAD_DESTINATION%"});
    // Set only after the arguments are in place: the reference is expanded when the occurrence is
    // read.
    SetEnvironmentVariableA("QV_BAD_DESTINATION", "C:\\with\"quote");
    EXPECT_EQ(DestinationFromCommandLine("dest:", 0), "C:\\Fine");
    EXPECT_EQ(DestinationFromCommandLine("dest:", 1), "");
    // Occurrences count from 0, so index 2 lies past the two arguments. It gives the same empty
    // text as the rejected index 1 but shows no box, which is why one box is expected in all.
    EXPECT_EQ(DestinationFromCommandLine("dest:", 2), "");
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    // The box quotes the argument as typed, with the reference unexpanded, so the user can find it
    // on the command line.
    EXPECT_EQ(boxes->Boxes()[0].text,
              "Command line argument \"-quillvane.dest:%QV_BAD_DESTINATION%\" ignored because destination is invalid.");
    SetEnvironmentVariableA("QV_BAD_DESTINATION", nullptr);
}

struct MissingObjectCase {
    const char* what;
    GUID refusedClass;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its
// description instead of its raw bytes.
void PrintTo(const MissingObjectCase& c, std::ostream* out) {
    *out << c.what;
}

class DestinationListWithoutHostObject : public DestinationListTest,
                                         public ::testing::WithParamInterface<MissingObjectCase> {};

TEST_P(DestinationListWithoutHostObject, LockedListReadsAsEmptyWithoutBoxOrLeak) {
    LockTo({"-quillvane.dest:C:\\One"});
    host.RefuseClass(GetParam().refusedClass);
    EXPECT_EQ(cursor.NextDestination(), "");
    // The empty text alone cannot tell a list without entries from a source that could not be
    // read; SourceAvailable makes that difference. The leak in the test's name is checked by the
    // fixture's teardown.
    EXPECT_FALSE(cursor.SourceAvailable());
    EXPECT_TRUE(boxes->Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Objects, DestinationListWithoutHostObject,
                         ::testing::Values(MissingObjectCase{"no command line", CLSID_KpCommandLineArgs},
                                           MissingObjectCase{"no path utilities", CLSID_KpPathUtilities}));

TEST_F(DestinationListTest, WithoutConfigurationTheStoredListReadsAsEmpty) {
    Store(1, "C:\\One");
    host.RefuseClass(CLSID_KpConfigRead);
    EXPECT_EQ(cursor.NextDestination(), "");
    EXPECT_FALSE(cursor.SourceAvailable());
}

TEST_F(DestinationListTest, SourceIsAvailableWhenTheHostGivesWhatTheListIsReadFrom) {
    EXPECT_TRUE(cursor.SourceAvailable());
    LockTo({"-quillvane.dest:C:\\One"});
    host.RefuseClass(CLSID_KpConfigRead);
    // A locked list does not need the configuration, so refusing that class leaves the source
    // available.
    EXPECT_TRUE(DestinationCursor().SourceAvailable());
}

}  // namespace
