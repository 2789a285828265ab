// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <vector>

#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

const char FileSuffix[] = "_Quillvane.plng";

std::string LanguageFile(const std::string& stem) {
    return stem + FileSuffix;
}

// What a language file named after `stem` puts in menu entry 0.
std::string TextOfFile(const std::string& stem) {
    // Carries the stem, so a failure names the file that was wrongly read; the brackets keep the
    // empty stem visible as "file []".
    return "file [" + stem + "]";
}

class LocalisedText : public PluginTest {
protected:
    // Writes the lines as they are, for cases where the section header itself varies or is wrong.
    void WriteLanguageFile(const std::string& stem, const std::string& lines) {
        WriteFile(InTestDir(LanguageFile(stem)), lines);
    }
    void WriteQuillvaneSection(const std::string& stem, const std::string& lines) {
        WriteLanguageFile(stem, "[Quillvane]\r\n" + lines);
    }
    // Accepts the text only if exactly one box was added by this call. Otherwise it returns a
    // placeholder that matches no expected text, so an older box can't pass for a new one.
    std::string AboutText() {
        size_t before = Boxes().size();
        loader.Send(MsgShowAbout);
        return Boxes().size() == before + 1 ? Boxes().back().text : "(no About box)";
    }
};

struct LanguageCase {
    std::string languageName;
    // Stems below the program folder; "" is the file "_Quillvane.plng", "Languages\German" the
    // file German_Quillvane.plng in the subfolder Languages.
    std::vector<std::string> filesPresent;
    bool fileChosen;
    std::string chosenStem;
};

// GoogleTest finds this overload by argument type and uses it to name the case in failure output.
void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << "language \"" << c.languageName << "\"";
}

class LanguageNames : public LocalisedText, public ::testing::WithParamInterface<LanguageCase> {};

struct ValueCase {
    std::string fileContent;
    std::string menuText;
};

// PrintToString escapes line breaks and backslashes, which are what these cases differ in.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << "file " << ::testing::PrintToString(c.fileContent);
}

class LanguageValues : public LocalisedText, public ::testing::WithParamInterface<ValueCase> {};

const std::string sixtyLetters(60, 'L');
// The letter changes at 200, so a cut there leaves no "c", and a cut one character off shows at
// once.
const std::string text250 = std::string(100, 'a') + std::string(100, 'b') + std::string(50, 'c');

}  // namespace

TEST_P(LanguageNames, LanguageNameChoosesTheLanguageFile) {
    const LanguageCase& c = GetParam();
    MakeDirectory(InTestDir("Languages"));
    MakeDirectory(InTestDir("Plugins"));
    for (const std::string& stem : c.filesPresent) WriteQuillvaneSection(stem, "S_PLGNAME=" + TextOfFile(stem) + "\r\n");
    host.SetLanguageName(c.languageName);
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_EQ(MenuEntry(0).text, c.fileChosen ? TextOfFile(c.chosenStem) : BuiltIn(40029));
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndFiles, LanguageNames,
    ::testing::Values(LanguageCase{"German", {"German", ""}, true, "German"},
                      LanguageCase{"Deutsch_Schweiz", {"Deutsch", ""}, true, "Deutsch"},
                      LanguageCase{"Deutsch_Schweiz", {"Deutsch_Schweiz", "Deutsch"}, true, "Deutsch_Schweiz"},
                      LanguageCase{"pt-BR", {"pt", ""}, true, "pt"},
                      LanguageCase{"zh_TW-x", {"zh_TW", "zh", ""}, true, "zh_TW"},
                      LanguageCase{"x-y_z", {"x-y", "x", ""}, true, "x-y"},
                      LanguageCase{"Francais", {""}, true, ""},
                      LanguageCase{"", {""}, true, ""},
                      // The shortened name's file stands even when missing: no second shortening.
                      LanguageCase{"pt-BR", {"", "pt-BR-x"}, false, ""},
                      LanguageCase{"a_b_c", {"a", ""}, false, ""},
                      LanguageCase{"German", {}, false, ""},
                      // KeePass 1.35 and later keep their language files in Languages: looked at
                      // first for each name, the full name in either place before the shortened one.
                      LanguageCase{"German", {"Languages\\German", "German"}, true, "Languages\\German"},
                      LanguageCase{"German", {"Languages\\German", ""}, true, "Languages\\German"},
                      LanguageCase{"Deutsch_Schweiz", {"Languages\\Deutsch", "Deutsch_Schweiz"}, true, "Deutsch_Schweiz"},
                      LanguageCase{"Deutsch_Schweiz", {"Languages\\Deutsch", "Deutsch"}, true, "Languages\\Deutsch"},
                      LanguageCase{"Deutsch_Schweiz", {"Languages\\Deutsch_Schweiz", "Deutsch_Schweiz"}, true,
                                   "Languages\\Deutsch_Schweiz"},
                      LanguageCase{"Francais", {"Languages\\", ""}, true, "Languages\\"},
                      LanguageCase{"", {"Languages\\"}, true, "Languages\\"},
                      LanguageCase{"pt-BR", {"Languages\\pt-BR-x", "Languages\\"}, false, ""},
                      // The plug-in's own folder is not where the host keeps languages.
                      LanguageCase{"German", {"Plugins\\German"}, false, ""},
                      // Only the first 49 characters of a longer name count.
                      LanguageCase{sixtyLetters, {sixtyLetters.substr(0, 49), sixtyLetters.substr(0, 50), ""}, true,
                                   sixtyLetters.substr(0, 49)}));

TEST_P(LanguageValues, LanguageFileValueBecomesTheMenuText) {
    // The file always matches the language name exactly, so only its content decides the outcome.
    WriteLanguageFile("German", GetParam().fileContent);
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    EXPECT_EQ(MenuEntry(0).text, GetParam().menuText);
}

// The doubled backslashes are C++ escapes: "\\n" is a backslash and an n in the file, and becomes
// CR LF. A backslash does not escape another, so a\\nb in the file keeps the first and turns the
// second with its n into a break. In the last case 199 letters and the backslash fill the 200
// characters; the n is cut off, and the lone backslash stays.
INSTANTIATE_TEST_SUITE_P(
    Values, LanguageValues,
    ::testing::Values(
        ValueCase{"[Quillvane]\r\nS_PLGNAME=Sauvegarde\r\n", "Sauvegarde"},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=Done.\\nAll copies made.\r\n", "Done.\r\nAll copies made."},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=\\n\\n\r\n", "\r\n\r\n"},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=a\\\\nb\r\n", "a\\\r\nb"},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=ends with \\\r\n", "ends with \\"},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=\\N and \\t stay\r\n", "\\N and \\t stay"},
        // A missing or empty value leaves the built-in text in force.
        ValueCase{"[Quillvane]\r\nS_PLGNAME=\r\n", BuiltIn(40029)},
        ValueCase{"[Quillvane]\r\nS_MNU1=Jetzt sichern\r\n", BuiltIn(40029)},
        ValueCase{"[Other]\r\nS_PLGNAME=Elsewhere\r\n", BuiltIn(40029)},
        ValueCase{"[Quillvane]\r\nSM_ABOUT=Info\r\n", BuiltIn(40029)},
        // Only the first 200 characters are taken, before line breaks are replaced.
        ValueCase{"[Quillvane]\r\nS_PLGNAME=" + text250 + "\r\n", text250.substr(0, 200)},
        ValueCase{"[Quillvane]\r\nS_PLGNAME=" + std::string(199, 'x') + "\\nyz\r\n", std::string(199, 'x') + "\\"}));

TEST_F(LocalisedText, WithoutLanguageFileTheMenuAndAboutShowTheBuiltInTexts) {
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    // Entries 2, 6 and 8 are left out, as they have no text of their own.
    const std::pair<DWORD, UINT> menuTexts[] = {{0, 40029}, {1, 40030}, {3, 40031}, {4, 40032}, {5, 40033}, {7, 40034}};
    for (const auto& [entry, number] : menuTexts) EXPECT_EQ(MenuEntry(entry).text, BuiltIn(number)) << entry;
    std::string about = AboutText();
    EXPECT_EQ(about, BuiltIn(40015));
    EXPECT_EQ(about.find('\r'), std::string::npos) << "built-in line breaks are single line feeds";
}

TEST_F(LocalisedText, AboutTextHasNameVersionAndPurposeOnSeparateLines) {
    // Examines the built-in text directly, without starting the plug-in.
    const std::string about = BuiltIn(40015);
    const std::string purpose = "This plugin will automatically back up the DB to specified directories.";
    size_t firstBreak = about.find('\n');
    ASSERT_NE(firstBreak, std::string::npos);
    const std::string firstLine = about.substr(0, firstBreak);
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever
    // follows the version is left open apart from the final full stop.
    EXPECT_EQ(firstLine.rfind("Quillvane plugin v" QV_VERSION_TEXT, 0), 0u) << firstLine;
    EXPECT_EQ(firstLine.back(), '.');
    // Compares everything from the first break on, so the blank line is required and nothing may
    // follow the purpose.
    EXPECT_EQ(about.substr(firstBreak), "\n\n" + purpose);
}

TEST_F(LocalisedText, EveryMenuKeyAndTheAboutKeyReplaceTheirTexts) {
    WriteQuillvaneSection("German",
                          "S_PLGNAME=Titel\r\nS_MNU1=Jetzt\r\nS_MNU3=Beim Speichern\r\nS_MNU4=Beim Oeffnen\r\n"
                          "S_MNU5=Ziele\r\nS_MNU7=Ueber\r\nSM_ABOUT=Zeile 1\\nZeile 2\r\n");
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    const std::pair<DWORD, const char*> menuTexts[] = {{0, "Titel"}, {1, "Jetzt"}, {3, "Beim Speichern"},
                                                       {4, "Beim Oeffnen"}, {5, "Ziele"}, {7, "Ueber"}};
    for (const auto& [entry, text] : menuTexts) EXPECT_STREQ(MenuEntry(entry).text, text) << entry;
    // Entry 2 has no key in the file and must stay empty, or the host would no longer show it as a
    // separator.
    EXPECT_STREQ(MenuEntry(2).text, "");
    EXPECT_EQ(AboutText(), "Zeile 1\r\nZeile 2");
}

TEST_F(LocalisedText, TextFetchedOnceIgnoresLaterChangesOfTheFile) {
    WriteQuillvaneSection("German", "SM_ABOUT=First\r\n");
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    // This first call makes sure the text has been fetched before the file is changed and then
    // deleted.
    EXPECT_EQ(AboutText(), "First");
    WriteQuillvaneSection("German", "SM_ABOUT=Second\r\n");
    EXPECT_EQ(AboutText(), "First");
    DeleteFileA(InTestDir(LanguageFile("German")).c_str());
    EXPECT_EQ(AboutText(), "First");
}

TEST_F(LocalisedText, LanguageFileAddedAfterTheTextWasFetchedChangesNothing) {
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    // Shows the box once without a file, so that the built-in fallback is what gets kept; a file
    // added later must not replace it.
    EXPECT_EQ(AboutText(), BuiltIn(40015));
    WriteQuillvaneSection("German", "SM_ABOUT=Late\r\n");
    EXPECT_EQ(AboutText(), BuiltIn(40015));
}

TEST_F(LocalisedText, SecondObjectGetsTheSameTextPointersAndTexts) {
    WriteQuillvaneSection("German", "S_PLGNAME=Before\r\n");
    host.SetLanguageName("German");
    ASSERT_NO_FATAL_FAILURE(StartPlugin());
    std::vector<const char*> first;
    // Keeps the addresses, not copies, so the comparison below is of pointers and fails even for
    // an equal text stored elsewhere.
    for (DWORD entry = 0; entry < 9; ++entry) first.push_back(MenuEntry(entry).text);
    // Changed while the first object is alive: if the second object read the file again, entries 0
    // and 1 would both say "After".
    WriteQuillvaneSection("German", "S_PLGNAME=After\r\nS_MNU1=After\r\n");

    IKpPlugin* second = nullptr;
    ASSERT_EQ(loader.CreateInstance(IID_IKpPlugin, &second, &host), S_OK);
    for (DWORD entry = 0; entry < 9; ++entry) EXPECT_EQ(second->GetMenuItems()[entry].text, first[entry]) << entry;
    EXPECT_STREQ(second->GetMenuItems()[0].text, "Before");
    // Entry 1 had no key when the texts were first fetched, so its built-in text holds against the
    // S_MNU1 added since.
    EXPECT_EQ(second->GetMenuItems()[1].text, BuiltIn(40030));
    // The test holds this reference itself and gives it back before the fixture shuts the plug-in
    // down.
    second->Release();
}
