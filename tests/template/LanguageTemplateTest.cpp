// SPDX-License-Identifier: GPL-2.0-or-later
// The translators' template, read as the plug-in's language file, gives every
// keyed text as the built-in table has it.  Texts are cached for the life of
// the process, so these tests have an executable of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "host/LocalisedText.h"
#include "host/HostContext.h"
#include "testhost/PluginLoader.h"
#include "testhost/TestHost.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const char TemplateLanguage[] = "Template";

// The host's program directory for this run, holding the template under the
// name the plug-in looks for with the language name "Template".
std::string HostDirectoryWithTemplate() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string dir = std::string(temp) + "qv-language-template";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string languageFile = dir + "\\" + TemplateLanguage + "_Quillvane.plng";
    if (!CopyFileA(BesideExecutable("Quillvane-template.plng").c_str(), languageFile.c_str(), FALSE)) return "";
    return dir;
}

// The built-in text of a number as the string table holds it.
std::string StringTableText(UINT number) {
    char text[TextSlotSize] = "";
    LoadStringA(GetModuleHandleA(nullptr), number, text, sizeof text);
    return text;
}

// A language file writes a line break as \n, which the plug-in turns into
// CR LF; the string table holds a bare LF.  Otherwise the texts are the same.
std::string WithLanguageFileLineBreaks(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

std::vector<std::string> SectionKeys(const std::string& file) {
    std::vector<char> names(32768);
    DWORD length = GetPrivateProfileStringA("Quillvane", nullptr, "", names.data(), static_cast<DWORD>(names.size()),
                                            file.c_str());
    std::vector<std::string> keys;
    for (const char* name = names.data(); name < names.data() + length && *name; name += strlen(name) + 1)
        keys.emplace_back(name);
    return keys;
}

class LanguageTemplate : public ::testing::Test {
protected:
    LanguageTemplate() : hostDir(HostDirectoryWithTemplate()), host("", {}) {
        host.Config() = ConfigFile(hostDir + "\\KeePass.ini");
        host.SetExecutablePath(hostDir + "\\KeePass.exe");
        host.SetLanguageName(TemplateLanguage);
    }

    void SetUp() override {
        ASSERT_FALSE(hostDir.empty()) << "no Quillvane-template.plng beside the test";
        HostContext& context = GetHostContext();
        context.moduleHandle = GetModuleHandleA(nullptr);
        context.hostApi = &host;
        SelectLanguageFile(host.GetLanguageName());
        ASSERT_EQ(std::string(LanguageFilePath()), hostDir + "\\" + TemplateLanguage + "_Quillvane.plng");
    }

    void TearDown() override {
        GetHostContext().hostApi = nullptr;
        EXPECT_EQ(host.LiveObjects(), 0);
    }

    ~LanguageTemplate() override {
        DeleteFileA((hostDir + "\\" + TemplateLanguage + "_Quillvane.plng").c_str());
        RemoveDirectoryA(hostDir.c_str());
    }

    std::string hostDir;
    TestHost host;
};

}  // namespace

// Without this, a key missing from the template would pass unnoticed: the
// plug-in would fall back to the very built-in text it is compared with.
TEST_F(LanguageTemplate, TemplateHoldsEveryKeyedTextOnceAndNoOtherKey) {
    std::multiset<std::string> expected;
    for (const BuiltInText& entry : builtInTexts)
        if (*entry.key) expected.insert(entry.key);
    std::vector<std::string> keys = SectionKeys(LanguageFilePath());
    EXPECT_EQ(std::multiset<std::string>(keys.begin(), keys.end()), expected);
    EXPECT_EQ(keys.size(), 54u);
    for (const std::string& key : keys) {
        char value[8] = "";
        GetPrivateProfileStringA("Quillvane", key.c_str(), "", value, sizeof value, LanguageFilePath());
        EXPECT_NE(value[0], '\0') << key << " has no text in the template";
    }
}

TEST_F(LanguageTemplate, EveryKeyedTextFromTheTemplateIsTheBuiltInText) {
    int compared = 0;
    for (const BuiltInText& entry : builtInTexts) {
        if (!*entry.key) continue;
        SCOPED_TRACE(entry.key);
        std::string builtIn = StringTableText(entry.number);
        ASSERT_FALSE(builtIn.empty());
        EXPECT_EQ(LoadText(entry.number, entry.key), WithLanguageFileLineBreaks(builtIn));
        ++compared;
    }
    EXPECT_EQ(compared, 54);
}
