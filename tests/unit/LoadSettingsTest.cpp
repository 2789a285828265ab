// SPDX-License-Identifier: GPL-2.0-or-later
// LoadSettings linked straight in, so the settings it puts into the settings
// record can be read directly.  The record is static: each test starts from
// its initial values and the switches off.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "text/AnsiText.h"
#include "host/HostContext.h"
#include "settings/SettingsRecord.h"
#include "settings/AbsolutePath.h"
#include "settings/Settings.h"
#include "tests/CommandLineCases.h"
#include "tests/unit/HostedUnitTest.h"

// Fills the test host's store and command line, runs LoadSettings and compares the settings record
// with what each source should have given. Load hands over the arguments and collects the two
// switches that LoadSettings returns through its parameters; everything else is read from the
// static record. An accepted option overrides the stored value and sets its lock flag, while a
// rejected one leaves the stored value in force. Several tests load twice, and the second load
// starts from the record and the environment the first one left.
class LoadSettingsTest : public HostedUnitTest {
protected:
    void SetUp() override {
        HostedUnitTest::SetUp();
        // Must follow the base SetUp, which replaces the whole host context and would wipe the
        // folder again.
        CopyCut(GetHostContext().keePassDir, "C:\\Programs\\KeePass");
    }

    void Load(std::vector<std::string> arguments = {}) {
        host.SetArguments(std::move(arguments));
        LoadSettings(backupOnSave, backupOnOpen);
    }

    // Bound before SetUp runs, yet it stays valid, because SetUp assigns new contents to the same
    // static record.
    SettingsRecord& state = GetSettings();
    DWORD backupOnSave = 0;
    DWORD backupOnOpen = 0;
};

TEST_F(LoadSettingsTest, EmptyStoreGivesTheTableDefaults) {
    Load();
    EXPECT_EQ(state.keepXBackups, 1);
    EXPECT_STREQ(state.prefixOnOpen, "OpenedDBs\\Copy_of_");
    EXPECT_STREQ(state.prefixOnSave, "SavedDBs\\Backup_of_");
    EXPECT_STREQ(state.extPrgPath, "");
    EXPECT_EQ(state.startExtPrg, FALSE);
    EXPECT_EQ(state.showWindow, FALSE);
    EXPECT_EQ(backupOnSave, 1u);
    EXPECT_EQ(backupOnOpen, 0u);
    EXPECT_FALSE(state.destLocked || state.progLocked || state.cntLocked || state.showLocked || state.prfxoLocked ||
                 state.prfxsLocked);
    EXPECT_TRUE(boxes->Boxes().empty());
}

TEST_F(LoadSettingsTest, StoredValuesAreTakenAsStored) {
    host.Config().SetText("Quillvane.KeepXBackups", "12");
    // The references in this test stay unexpanded in the record; values from the command line are
    // expanded while loading.
    host.Config().SetText("Quillvane.PrefixOnOpen", "%DBDIR%\\open_");
    host.Config().SetText("Quillvane.PrefixOnSave", "save_");
    host.Config().SetText("Quillvane.ExtPrgPath", "%KEEPASSDIR%\\run.exe");
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ShowWindow", "True");
    Load();
    EXPECT_EQ(state.keepXBackups, 12);
    EXPECT_STREQ(state.prefixOnOpen, "%DBDIR%\\open_");
    EXPECT_STREQ(state.prefixOnSave, "save_");
    EXPECT_STREQ(state.extPrgPath, "%KEEPASSDIR%\\run.exe");
    EXPECT_EQ(state.startExtPrg, TRUE);
    EXPECT_EQ(state.showWindow, TRUE);
}

TEST_F(LoadSettingsTest, StoredEmptyPrefixesGiveTheDefaults) {
    host.Config().SetText("Quillvane.PrefixOnOpen", "");
    // A key without a value and a key with empty text are different answers from the host, and
    // both must lead to the default prefix.
    host.Config().SetNoValue("Quillvane.PrefixOnSave");
    Load();
    EXPECT_STREQ(state.prefixOnOpen, "OpenedDBs\\Copy_of_");
    EXPECT_STREQ(state.prefixOnSave, "SavedDBs\\Backup_of_");
}

TEST_F(LoadSettingsTest, LongStoredProgramPathIsCutToItsField) {
    host.Config().SetText("Quillvane.ExtPrgPath", std::string(400, 'p'));
    Load();
    // 259 characters and the terminating zero fill the field; the other 141 of the 400 are dropped
    // without an error.
    EXPECT_EQ(std::string(state.extPrgPath), std::string(259, 'p'));
}

struct StoredCountCase {
    std::string text;
    int keepCount;
};

void PrintTo(const StoredCountCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class StoredKeepCount : public LoadSettingsTest, public ::testing::WithParamInterface<StoredCountCase> {};

TEST_P(StoredKeepCount, IsReadUpToTheRotationLimit) {
    host.Config().SetText("Quillvane.KeepXBackups", GetParam().text);
    Load();
    EXPECT_EQ(state.keepXBackups, GetParam().keepCount);
}

// Empty text gives the default of 1, but text that is no number gives 0. Negative counts pass
// unchanged, and only values above 1000 are cut to it, including 99999999999, which does not fit a
// 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Texts, StoredKeepCount,
                         ::testing::Values(StoredCountCase{"", 1}, StoredCountCase{"0", 0}, StoredCountCase{"abc", 0},
                                           StoredCountCase{"-3", -3}, StoredCountCase{"999", 999},
                                           StoredCountCase{"1000", 1000}, StoredCountCase{"1001", 1000},
                                           StoredCountCase{"5000", 1000}, StoredCountCase{"99999999999", 1000}));

class KeepCountOptionValue : public LoadSettingsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(KeepCountOptionValue, LocksTheKeepCountAgainstTheStore) {
    // The store holds a count as well, so the check shows the option winning over it and not
    // merely filling a gap.
    host.Config().SetText("Quillvane.KeepXBackups", "42");
    Load({"-quillvane.cnt:" + GetParam().value});
    EXPECT_EQ(state.keepXBackups, GetParam().result);
    EXPECT_TRUE(state.cntLocked);
}

INSTANTIATE_TEST_SUITE_P(Values, KeepCountOptionValue, ::testing::ValuesIn(KeepCountCases()));

class ShowWindowOptionValue : public LoadSettingsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ShowWindowOptionValue, LocksShowWindowAgainstTheStore) {
    // The store gets the opposite of the expected result, so a value taken from it by mistake
    // cannot pass.
    host.Config().SetText("Quillvane.ShowWindow", GetParam().result ? "False" : "True");
    Load({"-quillvane.show:" + GetParam().value});
    EXPECT_EQ(state.showWindow, GetParam().result);
    EXPECT_TRUE(state.showLocked);
}

INSTANTIATE_TEST_SUITE_P(Values, ShowWindowOptionValue, ::testing::ValuesIn(ShowWindowCases()));

TEST_F(LoadSettingsTest, PrefixOptionsAreExpandedOnceAndLockTheirPrefixes) {
    SetEnvironmentVariableA("QV_TEST_PREFIX_DIR", "P:\\fixed");
    host.Config().SetText("Quillvane.PrefixOnOpen", "stored_open_");
    host.Config().SetText("Quillvane.PrefixOnSave", "stored_save_");
    Load({"-quillvane.prfxo:%QV_TEST_PREFIX_DIR%\\o_", "-quillvane.prfxs:%qv_test_prefix_dir%\\s_%NOSUCH_QV%"});
    // Removed before the checks: the record already holds the expanded text, so the prefixes no
    // longer depend on the variable.
    SetEnvironmentVariableA("QV_TEST_PREFIX_DIR", nullptr);
    EXPECT_STREQ(state.prefixOnOpen, "P:\\fixed\\o_");
    EXPECT_STREQ(state.prefixOnSave, "P:\\fixed\\s_%NOSUCH_QV%");
    EXPECT_TRUE(state.prfxoLocked);
    EXPECT_TRUE(state.prfxsLocked);
}

// The command line is read before KEEPASSDIR is set, so the first load leaves the reference as typed.
TEST_F(LoadSettingsTest, KeePassDirInAnOptionIsExpandedOnlyOnceItIsSet) {
    // Loading puts KEEPASSDIR into the process environment, where it outlives a test. Without this
    // line an earlier test's load would let the first load here expand the reference.
    SetEnvironmentVariableA("KEEPASSDIR", nullptr);
    Load({"-quillvane.prfxs:%KEEPASSDIR%\\s_"});
    EXPECT_STREQ(state.prefixOnSave, "%KEEPASSDIR%\\s_");
    // The same argument now expands to the folder SetUp put into the host context, because the
    // first load has set the variable from it.
    Load({"-quillvane.prfxs:%KEEPASSDIR%\\s_"});
    EXPECT_STREQ(state.prefixOnSave, "C:\\Programs\\KeePass\\s_");
}

TEST_F(LoadSettingsTest, AcceptedProgramIsExpandedAndAlwaysStarted) {
    SetEnvironmentVariableA("QV_TEST_TOOLS", "T:\\tools");
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\stored.exe");
    // Stored as off to show that an accepted program option turns the start on by itself.
    host.Config().SetText("Quillvane.StartExtPrg", "False");
    Load({"-quillvane.prog:%QV_TEST_TOOLS%\\run.exe"});
    SetEnvironmentVariableA("QV_TEST_TOOLS", nullptr);
    EXPECT_STREQ(state.extPrgPath, "T:\\tools\\run.exe");
    EXPECT_EQ(state.startExtPrg, TRUE);
    EXPECT_TRUE(state.progLocked);
}

TEST_F(LoadSettingsTest, RejectedProgramLeavesTheStoredProgramInForce) {
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\stored.exe");
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    Load({"-quillvane.prog:C:\\bad|name.exe"});
    EXPECT_STREQ(state.extPrgPath, "C:\\stored.exe");
    EXPECT_EQ(state.startExtPrg, TRUE);
    // The lock stays off, so a rejected option does not tie the user to the stored program.
    EXPECT_FALSE(state.progLocked);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
}

struct DestinationCase {
    std::vector<std::string> arguments;
    bool locked;
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    for (const std::string& argument : c.arguments) *out << argument << ' ';
}

class DestinationOptions : public LoadSettingsTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DestinationOptions, LockTheDestinationsWhenOneIsAccepted) {
    Load(GetParam().arguments);
    // destLocked is a BOOL and the expected value a bool, so the comparison with FALSE brings both
    // to the same type.
    EXPECT_EQ(state.destLocked != FALSE, GetParam().locked);
}

// One accepted occurrence locks the list wherever it stands among rejected ones. The last case has
// an invalid path and an empty value, neither of which is accepted, so nothing is locked.
INSTANTIATE_TEST_SUITE_P(
    Occurrences, DestinationOptions,
    ::testing::Values(DestinationCase{{}, false}, DestinationCase{{"-quillvane.dest:C:\\Backups"}, true},
                      DestinationCase{{"-quillvane.dest:C:\\a|b", "-quillvane.dest:C:\\Backups"}, true},
                      DestinationCase{{"-quillvane.dest:C:\\Backups", "-quillvane.dest:C:\\a|b"}, true},
                      DestinationCase{{"-quillvane.dest:C:\\a|b", "-quillvane.dest:"}, false}));

TEST_F(LoadSettingsTest, SecondLoadReadsTheStoreAgainButTheKeepCountOnlyWhileZero) {
    host.Config().SetText("Quillvane.KeepXBackups", "3");
    host.Config().SetText("Quillvane.PrefixOnSave", "first_");
    Load();
    // The count in the record is already 3, and a count other than zero is not read from the store
    // again, so the 7 has no effect. The prefix has no such condition and follows the store.
    host.Config().SetText("Quillvane.KeepXBackups", "7");
    host.Config().SetText("Quillvane.PrefixOnSave", "second_");
    Load();
    EXPECT_EQ(state.keepXBackups, 3);
    EXPECT_STREQ(state.prefixOnSave, "second_");
}

// Zero in the record counts as not yet loaded, so a stored 0 is kept for now but replaced by the 4
// at the next load.
TEST_F(LoadSettingsTest, StoredKeepCountOfZeroIsReadAgainAtTheNextLoad) {
    host.Config().SetText("Quillvane.KeepXBackups", "0");
    Load();
    ASSERT_EQ(state.keepXBackups, 0);
    host.Config().SetText("Quillvane.KeepXBackups", "4");
    Load();
    EXPECT_EQ(state.keepXBackups, 4);
}

TEST_F(LoadSettingsTest, WithoutStoreToReadSettingsTakeTheTableDefaultsAndOptionsStillApply) {
    host.Config().SetText("Quillvane.KeepXBackups", "12");
    host.Config().SetText("Quillvane.PrefixOnOpen", "stored_open_");
    host.Config().SetText("Quillvane.ExtPrgPath", "C:\\stored.exe");
    host.Config().SetText("Quillvane.StartExtPrg", "True");
    host.Config().SetText("Quillvane.ShowWindow", "True");
    // The stored values above differ from the defaults, so any of them reaching the record would
    // show that the refused store was read after all.
    host.RefuseClass(CLSID_KpConfigRead);
    Load({"-quillvane.prfxs:S_"});
    EXPECT_EQ(state.keepXBackups, 1);
    EXPECT_STREQ(state.prefixOnOpen, "OpenedDBs\\Copy_of_");
    EXPECT_STREQ(state.prefixOnSave, "S_");
    EXPECT_STREQ(state.extPrgPath, "");
    EXPECT_EQ(state.startExtPrg, FALSE);
    EXPECT_EQ(state.showWindow, FALSE);
    EXPECT_EQ(backupOnSave, 1u);
}

TEST_F(LoadSettingsTest, WithoutCommandLineObjectNothingIsLocked) {
    host.RefuseClass(CLSID_KpCommandLineArgs);
    // All four options are valid, so only the refused command-line object can keep them from
    // taking effect.
    Load({"-quillvane.cnt:5", "-quillvane.prfxs:S_", "-quillvane.show:1", "-quillvane.prog:C:\\run.exe"});
    EXPECT_EQ(state.keepXBackups, 1);
    EXPECT_STREQ(state.prefixOnSave, "SavedDBs\\Backup_of_");
    EXPECT_FALSE(state.cntLocked || state.prfxsLocked || state.showLocked || state.progLocked);
}

TEST_F(LoadSettingsTest, WithoutPathUtilitiesNoPathIsTakenButTheOtherOptionsAre) {
    // Destinations and programs need the path utilities to be accepted; the count and the show
    // option do not, so those two still apply.
    host.RefuseClass(CLSID_KpPathUtilities);
    Load({"-quillvane.dest:C:\\Backups", "-quillvane.prog:C:\\run.exe", "-quillvane.cnt:5", "-quillvane.show:1"});
    EXPECT_FALSE(state.destLocked);
    EXPECT_FALSE(state.progLocked);
    EXPECT_STREQ(state.extPrgPath, "");
    EXPECT_EQ(state.keepXBackups, 5);
    EXPECT_EQ(state.showWindow, TRUE);
    // A path that could not be checked is dropped silently and not reported as invalid.
    EXPECT_TRUE(boxes->Boxes().empty());
}

// Every option is read, and the host's objects given back, before the first
// box: a box lets the host run, and an object held across it stays held.
TEST_F(LoadSettingsTest, EachArgumentBoxShowsWithNoHostObjectHeld) {
    // One invalid value for each of four options, listed in the order in which their boxes are
    // expected.
    const std::vector<std::string> arguments{"-quillvane.dest:C:\\a|b", "-quillvane.cnt:7x", "-quillvane.prog:C:\\a|b",
                                             "-quillvane.show:2"};
    // The callback stays in the recorder until the teardown, after this test's locals are gone;
    // its own share of the pointer keeps the vector alive that long.
    auto heldAtBox = std::make_shared<std::vector<int>>();
    boxes->onBox = [this, heldAtBox](const BoxRecord&) { heldAtBox->push_back(host.LiveObjects()); };
    Load(arguments);
    EXPECT_EQ(*heldAtBox, std::vector<int>(arguments.size(), 0));
    ASSERT_EQ(boxes->Boxes().size(), arguments.size());
    // A match of rfind at position 0 means that the box text begins with the argument as typed;
    // the reason that follows is left open.
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(boxes->Boxes()[i].text.rfind("Command line argument \"" + arguments[i] + "\" ", 0), 0u)
            << boxes->Boxes()[i].text;
}

// The folder that relative command-line values were typed against is kept in
// the settings record as loading found it, whatever is current later.
TEST_F(LoadSettingsTest, TheCommandLineFolderIsTheRecordsFromLoadingOn) {
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    std::string typedIn = TempDirectory();
    ASSERT_TRUE(SetCurrentDirectoryA(typedIn.c_str()));
    Load();
    // Put back before the checks, so the expected folder can only come from the record. It also
    // keeps the change of the process-wide current folder from reaching later tests.
    SetCurrentDirectoryA(before);
    EXPECT_EQ(state.commandLineDirectory, typedIn);
    // With true, a relative path is completed from the command line's folder, and with false from
    // the KeePass folder set in SetUp, so "Backups" gives two different results.
    EXPECT_EQ(AbsolutePath("Backups", true), typedIn + "\\Backups");
    EXPECT_EQ(AbsolutePath("Backups", false), "C:\\Programs\\KeePass\\Backups");
}
