// SPDX-License-Identifier: GPL-2.0-or-later
// Searches for backslash, '_', '-' and backslash-n under code page 932, where
// the second byte of a double-byte character may be 0x5C ('\') or 0x5F ('_').
// These run in the ctest entry that starts Wine with LC_ALL=ja_JP.UTF-8.
#include <cstdlib>
#include <string>

#include "testhost/DialogAnswerer.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

// Katakana SO and DA: second bytes 0x5C and 0x5F.
const std::string So = "\x83\x5C";
const std::string Da = "\x83\x5F";
// Katakana FU and TO, for a directory name of several characters.
const std::string FuTo = "\x83\x74\x83\x67";

class DoubleByte : public PluginTest {
protected:
    void SetUp() override {
        // The cp932 ctest entry names the code page it must get; elsewhere these tests do not apply.
        if (const char* expected = getenv("QV_EXPECT_CODE_PAGE")) {
            ASSERT_EQ(GetACP(), static_cast<UINT>(atoi(expected))) << "Wine did not start with that code page";
        }
        if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    }

    void WritePluginName(const std::string& directory, const std::string& stem, const std::string& value) {
        WriteFile(directory + "\\" + stem + "_Quillvane.plng", "[Quillvane]\r\nS_PLGNAME=" + value + "\r\n");
    }
};

struct TextCase {
    std::string value;
    std::string menuText;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << "value " << ::testing::PrintToString(c.value);
}

class DoubleByteValues : public DoubleByte, public ::testing::WithParamInterface<TextCase> {};

struct NameCase {
    std::string languageName;
    std::string fileStem;  // the only language file present
    std::string menuText;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << "language " << ::testing::PrintToString(c.languageName);
}

class DoubleByteNames : public DoubleByte, public ::testing::WithParamInterface<NameCase> {};

}  // namespace

TEST_P(DoubleByteValues, SecondByteBackslashBeforeNIsNoLineBreak) {
    WritePluginName(TestDir(), "German", GetParam().value);
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_EQ(MenuEntry(0).text, GetParam().menuText);
}

INSTANTIATE_TEST_SUITE_P(Texts, DoubleByteValues,
                         ::testing::Values(TextCase{So + "n", So + "n"},
                                           TextCase{"x" + So + "nx" + So + "n", "x" + So + "nx" + So + "n"},
                                           TextCase{So + "\\n", So + "\r\n"},
                                           TextCase{So + "n\\n" + So, So + "n\r\n" + So}));

TEST_P(DoubleByteNames, SecondByteUnderscoreDoesNotShortenTheLanguageName) {
    WritePluginName(TestDir(), GetParam().fileStem, "chosen");
    host.SetLanguageName(GetParam().languageName);
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_EQ(MenuEntry(0).text, GetParam().menuText);
}

INSTANTIATE_TEST_SUITE_P(Names, DoubleByteNames,
                         ::testing::Values(NameCase{"Jp_" + Da, "Jp", "chosen"},
                                           NameCase{Da, "", "chosen"},
                                           NameCase{Da, Da, "chosen"},
                                           NameCase{"Jp-" + Da + Da, "Jp", "chosen"},
                                           NameCase{Da + "_" + Da, Da, "chosen"}));

TEST_F(DoubleByte, ExecutableNameWithSecondByteBackslashKeepsItsDirectory) {
    const std::string programDir = InTestDir(So + FuTo);
    MakeDirectory(programDir);
    WritePluginName(programDir, "German", "from the program directory");
    host.SetExecutablePath(programDir + "\\" + So + ".exe");
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_STREQ(MenuEntry(0).text, "from the program directory");
}

TEST_F(DoubleByte, DatabaseNameWithSecondByteBackslashKeepsItsDirectory) {
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    host.SetDatabasePath("C:\\" + So + "\\" + So + ".kdb");
    {
        DialogAnswerer answerer(DialogAnswer::Close);
        loader.Send(MsgShowConfiguration);
    }
    EXPECT_EQ(EnvironmentValue("DBDIR"), "C:\\" + So);
}
