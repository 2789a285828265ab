// SPDX-License-Identifier: GPL-2.0-or-later
// Where the list of a run ends, seen through the copies made and the keys
// the plug-in read from the test host's store.
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Judges the list from two sides: the copy found in each folder, and the destination keys the
// plug-in asked the store for.
class DestinationListRun : public BackupFixture {
protected:
    // A destination folder that takes copies without a question (the prefix is empty).
    std::string Folder(int number) {
        // Creates the folder as well as naming it, which is why the checks after a run build the
        // name with InTestDir instead.
        std::string folder = InTestDir("D" + std::to_string(number));
        MakeDirectory(folder);
        return folder;
    }
    // Holds only for runs started with an empty prefix option; a prefix would change the file
    // name. The ending -0 is the newest generation.
    bool Copied(const std::string& folder) const { return FileExists(folder + "\\Passwords.kdb-0"); }

    std::vector<std::string> DestinationKeysRead() {
        std::vector<std::string> keys;
        // Keeps the order of the reads and any repeats, so an extra or early read shows up in a
        // comparison. The search at position 0 matches the start of the key only.
        for (const std::string& key : host.Config().StringReads())
            if (key.rfind("Quillvane.Destination.", 0) == 0) keys.push_back(key);
        return keys;
    }
};

TEST_F(DestinationListRun, StoredListEndsAtTheFirstEmptyKey) {
    StoreDestination(1, Folder(1));
    StoreDestination(2, Folder(2));
    // The fourth key holds a usable folder, so only the empty third can keep it out. Three reads
    // are expected for two copies, because the end is found by reading the empty key.
    StoreDestination(3, "");
    StoreDestination(4, Folder(4));
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    Save();
    EXPECT_TRUE(Copied(InTestDir("D1")));
    EXPECT_TRUE(Copied(InTestDir("D2")));
    EXPECT_FALSE(Copied(InTestDir("D4")));
    EXPECT_EQ(DestinationKeysRead(), (std::vector<std::string>{"Quillvane.Destination.1", "Quillvane.Destination.2",
                                                               "Quillvane.Destination.3"}));
}

TEST_F(DestinationListRun, HundredDestinationsAreAllBackedUpAndKeyHundredAndOneIsNeverRead) {
    // Key 101 gets a real folder too, so nothing but the limit of 100 can explain a missing copy
    // there.
    for (int n = 1; n <= 101; ++n) StoreDestination(n, Folder(n));
    ASSERT_NO_FATAL_FAILURE(Start({"-quillvane.prfxs:"}));
    Save();
    for (int n = 1; n <= 100; ++n) EXPECT_TRUE(Copied(InTestDir("D" + std::to_string(n)))) << "destination " << n;
    EXPECT_FALSE(Copied(InTestDir("D101")));
    std::vector<std::string> keys = DestinationKeysRead();
    ASSERT_EQ(keys.size(), 100u);
    EXPECT_EQ(keys.back(), "Quillvane.Destination.100");
    // Event 0 is the text that opens the run, so the destination with index 99, the hundredth,
    // reports as event 100.
    EXPECT_EQ(Events()[100], StatusEvent(BackedUpText(99)));
}

TEST_F(DestinationListRun, InvalidSecondCommandLineDestinationEndsTheListAndIsNamedAtEveryRun) {
    // This stored folder must get no copy: it shows that command-line destinations replace the
    // stored list instead of adding to it.
    StoreDestination(1, Folder(9));
    std::string invalid = "-quillvane.dest:" + InTestDir("Bad|Name");
    ASSERT_NO_FATAL_FAILURE(
        Start({"-quillvane.prfxs:", "-quillvane.dest:" + Folder(1), invalid, "-quillvane.dest:" + Folder(3)}));
    std::string namedInvalid = "Command line argument \"" + invalid + "\" ignored because destination is invalid.";
    ASSERT_EQ(Boxes().size(), 1u) << "the start-up check names the invalid option once";
    EXPECT_EQ(Boxes()[0].text, namedInvalid);
    Save();
    // The first destination is backed up before the invalid one is named again, and the run still
    // closes with its final status. The third destination is valid but lies behind the end of the
    // list.
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  ErrorBoxEvent(namedInvalid), StatusEvent(BuiltIn(40014))}));
    EXPECT_TRUE(Copied(InTestDir("D1")));
    EXPECT_FALSE(Copied(InTestDir("D3")));
    EXPECT_FALSE(Copied(InTestDir("D9")));
    EXPECT_TRUE(DestinationKeysRead().empty()) << "the store was read although the command line gave the list";
}

}  // namespace
