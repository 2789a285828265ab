// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include "plugin/QuillvaneImpl.h"
#include "tests/CommandLineCases.h"
#include "tests/e2e/PluginTest.h"

namespace {

// Keeps the order of the boxes, so one comparison checks their number, texts and sequence.
std::vector<std::string> TextsOf(const std::vector<BoxRecord>& boxes) {
    std::vector<std::string> texts;
    for (const BoxRecord& box : boxes) texts.push_back(box.text);
    return texts;
}

}  // namespace

class CommandLine : public PluginTest {
protected:
    std::vector<std::string> BoxTexts() const { return TextsOf(Boxes()); }
    // Choosing the backup-on-save switch stores it unless the destinations are locked.
    bool DestinationsLocked() {
        // The probe acts on the plug-in: when the destinations are unlocked it stores the switch.
        // It therefore belongs at the end of a test, and a key stored earlier would make it report
        // unlocked.
        loader.ChooseMenuEntry(EntryBackupOnSave);
        return host.Config().StateOf("Quillvane.BackupOnSave") == ConfigFile::State::NeverStored;
    }
};

class KeepCountOption : public CommandLine, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(KeepCountOption, ShowsItsBoxesInOrder) {
    StartPlugin({"-quillvane.cnt:" + GetParam().value});
    EXPECT_EQ(BoxTexts(), GetParam().boxTexts);
}

INSTANTIATE_TEST_SUITE_P(Values, KeepCountOption, ::testing::ValuesIn(KeepCountCases()));

class ShowWindowOption : public CommandLine, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ShowWindowOption, ShowsItsBoxes) {
    StartPlugin({"-quillvane.show:" + GetParam().value});
    EXPECT_EQ(BoxTexts(), GetParam().boxTexts);
}

INSTANTIATE_TEST_SUITE_P(Values, ShowWindowOption, ::testing::ValuesIn(ShowWindowCases()));

// The value 7 is neither 1 nor 0, which gives exactly one box. The size is asserted first because
// the next line indexes the list.
TEST_F(CommandLine, ArgumentErrorIsAnErrorBoxOwnedByTheMainWindow) {
    StartPlugin({"-quillvane.show:7"});
    ASSERT_EQ(Boxes().size(), 1u);
    const BoxRecord& box = Boxes()[0];
    EXPECT_EQ(box.owner, host.GetMainWindowHandle());
    EXPECT_EQ(box.caption, "Quillvane Plugin");
    EXPECT_STREQ(IconName(box.Icon()), "error");
    EXPECT_STREQ(ButtonsName(box.Buttons()), "OK");
}

// The bar is not allowed in a Windows file name, so the first destination is rejected. The second
// is still taken, and its different capitals show that the option name is matched without regard
// to case.
TEST_F(CommandLine, RejectedDestinationIsNamedAsTypedAndTheNextOneLocksTheDestinations) {
    StartPlugin({"-quillvane.dest:C:\\bad|dir", "-Quillvane.Dest:" + TestDir()});
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{ArgumentError("-quillvane.dest:C:\\bad|dir", "ignored because destination is invalid")});
    EXPECT_TRUE(DestinationsLocked());
}

// The host removes an argument's quotes before the plug-in sees it, from
// the value it uses and from the text it names alike.
TEST_F(CommandLine, QuotedArgumentsAreTakenAndNamedWithoutTheirQuotes) {
    std::string folder = InTestDir("My Backups");
    MakeDirectory(folder);
    // Quotes stand around a value in the first and third arguments and around the whole argument
    // in the second, whose folder name contains a space.
    StartPlugin({"-quillvane.dest:\"C:\\bad|dir\"", "\"-quillvane.dest:" + folder + "\"", "-quillvane.show:\"7\""});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              ArgumentError("-quillvane.dest:C:\\bad|dir", "ignored because destination is invalid"),
                              ArgumentError("-quillvane.show:7", "partially ignored because option not \"1\" or "
                                                                 "\"0\"\n\"1\" will be used instead"),
                          }));
    EXPECT_TRUE(DestinationsLocked());
}

TEST_F(CommandLine, DestinationsStayUnlockedWhenEveryOneIsRejected) {
    // An empty value is rejected just like a malformed path, with a box of its own.
    StartPlugin({"-quillvane.dest:a|b", "-quillvane.dest:"});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              ArgumentError("-quillvane.dest:a|b", "ignored because destination is invalid"),
                              ArgumentError("-quillvane.dest:", "ignored because destination is invalid"),
                          }));
    EXPECT_FALSE(DestinationsLocked());
}

// The typed text has no forbidden character; only the expanded path C:\a|b\x has one. A rejection
// therefore proves that the check follows the expansion, while the box must still show the percent
// signs.
TEST_F(CommandLine, DestinationIsCheckedAfterExpansionAndNamedUnexpanded) {
    SetEnvironmentVariableA("QV_TEST_BAD_DIR", "C:\\a|b");
    StartPlugin({"-quillvane.dest:%QV_TEST_BAD_DIR%\\x"});
    // The environment belongs to the whole process, so the variable would otherwise outlast this
    // test.
    SetEnvironmentVariableA("QV_TEST_BAD_DIR", nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ArgumentError("-quillvane.dest:%QV_TEST_BAD_DIR%\\x",
                                                                 "ignored because destination is invalid")});
    EXPECT_FALSE(DestinationsLocked());
}

TEST_F(CommandLine, AcceptedDestinationShowsNoBox) {
    StartPlugin({"-quillvane.dest:" + TestDir()});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(DestinationsLocked());
}

TEST_F(CommandLine, RejectedProgramIsNamedAsTyped) {
    // The question mark is a wildcard and cannot be part of a file name.
    StartPlugin({"-quillvane.prog:C:\\tools\\bad?.exe"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ArgumentError("-quillvane.prog:C:\\tools\\bad?.exe",
                                                                 "ignored because the program path is invalid")});
}

TEST_F(CommandLine, AcceptedProgramShowsNoBox) {
    // No run.exe is created here: the path is accepted without the test providing the file.
    StartPlugin({"-quillvane.prog:" + InTestDir("run.exe")});
    EXPECT_TRUE(Boxes().empty());
}

// Every argument is faulty, so each leaves one box. They are given as show, prog, cnt, dest, but
// the boxes must come as dest, cnt, prog, show.
TEST_F(CommandLine, BoxesFollowTheOrderOfTheSettingsNotOfTheArguments) {
    StartPlugin({"-quillvane.show:3", "-quillvane.prog:x|y", "-quillvane.cnt:150", "-quillvane.dest:a|b"});
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              ArgumentError("-quillvane.dest:a|b", "ignored because destination is invalid"),
                              ArgumentError("-quillvane.cnt:150",
                                            "ignored because it was out of range (>99).\n\"99\" will be used instead"),
                              ArgumentError("-quillvane.prog:x|y", "ignored because the program path is invalid"),
                              ArgumentError("-quillvane.show:3", "partially ignored because option not \"1\" or "
                                                                 "\"0\"\n\"1\" will be used instead"),
                          }));
}

// The box list grows across both initialisations, so the second parse shows as a second box with
// the same text, not as a replaced one.
TEST_F(CommandLine, SecondInitialisationParsesTheCommandLineAgain) {
    StartPlugin({"-quillvane.cnt:0"});
    ASSERT_EQ(Boxes().size(), 1u);
    loader.Send(MsgInitialise);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, Boxes()[0].text);
}

// Both path options are passed over in silence: the good folder sets no lock and a|b, rejected
// with a box when the utilities exist, shows none. The box for show:2 proves that parsing went on.
TEST_F(CommandLine, WithoutPathUtilitiesNoPathIsTakenAndTheOtherOptionsStillAre) {
    host.RefuseClass(CLSID_KpPathUtilities);
    StartPlugin({"-quillvane.dest:" + TestDir(), "-quillvane.prog:a|b", "-quillvane.show:2"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{ArgumentError("-quillvane.show:2", "partially ignored because option "
                                                                 "not \"1\" or \"0\"\n\"1\" will be used instead")});
    EXPECT_FALSE(DestinationsLocked());
}

TEST_F(CommandLine, WithoutCommandLineObjectNoOptionIsTaken) {
    host.RefuseClass(CLSID_KpCommandLineArgs);
    // In the tests above, a good destination locks the list and show:2 draws a box. Neither may
    // happen here, which shows that the arguments were not read at all.
    StartPlugin({"-quillvane.dest:" + TestDir(), "-quillvane.show:2", "-quillvane.prfxo:x"});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(MenuEntry(EntryBackupOnOpen).state, 0u);
    EXPECT_FALSE(DestinationsLocked());
}
