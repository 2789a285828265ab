// SPDX-License-Identifier: GPL-2.0-or-later
// Backups of a database whose folder and file names hold double-byte
// characters with 0x5C ('\') as their second byte, under code page 932.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Katakana SO and the kanji HYOU: second byte 0x5C.
const std::string So = "\x83\x5C";
const std::string Hyou = "\x95\x5C";
// Katakana FU and TO: lead byte 0x83 and second bytes that are letters.
const std::string FuTo = "\x83\x74\x83\x67";
// Katakana A and DA: second bytes 'A' and 'a', one letter in two cases.
const std::string A = "\x83\x41";
const std::string Da = "\x83\x61";

class BackupRunDoubleByte : public BackupFixture {
protected:
    void SetUp() override {
        // The cp932 ctest entry names the code page it must get; elsewhere these tests do not apply.
        if (const char* expected = getenv("QV_EXPECT_CODE_PAGE")) {
            ASSERT_EQ(GetACP(), static_cast<UINT>(atoi(expected))) << "Wine did not start with that code page";
        }
        if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
        databaseFolder = InTestDir(So);
        MakeDirectory(databaseFolder);
        databasePath = databaseFolder + "\\" + Hyou + ".kdb";
        WriteFile(databasePath, "double-byte database");
    }

    std::string databaseFolder;
};

TEST_F(BackupRunDoubleByte, DatabaseNamesWithBackslashSecondBytesBackUpUnderTheRightNames) {
    Store("Quillvane.KeepXBackups", "2");
    // %DBDIR% ends in the double-byte character: a backslash must still join it to the prefix.
    StoreDestination(1, "%DBDIR%");
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    WriteFile(databasePath, "second version");
    Save();
    std::string copies = databaseFolder + "\\SavedDBs";
    EXPECT_EQ(Events().front(), StatusEvent(BuiltIn(40016)));
    EXPECT_EQ(Events()[1], BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, CreateQuestionText(copies)));
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{"Backup_of_" + Hyou + ".kdb-0", "second version"},
                                                 {"Backup_of_" + Hyou + ".kdb-1", "double-byte database"}}));
    // Read in UTF-16: Wine's GetEnvironmentVariableA cuts values with double-byte characters.
    wchar_t dbdir[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"DBDIR", dbdir, MAX_PATH);
    wchar_t expected[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, databaseFolder.c_str(), -1, expected, MAX_PATH);
    EXPECT_STREQ(dbdir, expected);
}

TEST_F(BackupRunDoubleByte, MissingFoldersWithBackslashSecondBytesAreCreatedWhereThePathSays) {
    std::string destination = databaseFolder + "\\" + Hyou + "\\" + So;
    StoreDestination(1, destination);
    MakeDirectory(InTestDir("Current"));
    ASSERT_NO_FATAL_FAILURE(StartWithCurrentDirectory(InTestDir("Current"), InTestDir("Current")));
    Save();
    std::string copies = destination + "\\SavedDBs";
    EXPECT_EQ(Events(), OneCopyIntoACreatedFolder(copies));
    EXPECT_EQ(ReadFolder(copies), (FolderContent{{"Backup_of_" + Hyou + ".kdb-0", "double-byte database"}}));
    EXPECT_EQ(ReadFolder(databaseFolder + "\\" + Hyou), (FolderContent{{So, "(folder)"}}));
    EXPECT_TRUE(ListDirectory(InTestDir("Current")).empty()) << "something was created in the current folder";
}

// Two missing folders are told apart by their paths, compared without letter
// case: a second byte is no letter, so A and DA are two folders, while DA
// reached through a folder whose second byte is 0x5C, `..` and a trailing
// dot is DA again, named as such.
TEST_F(BackupRunDoubleByte, FoldersWhoseNamesDifferInALetterSecondByteAreTwoFolders) {
    databasePath = databaseFolder + "\\Passwords.kdb";
    std::string first = databaseFolder + "\\" + A;
    std::string second = databaseFolder + "\\" + Da;
    SaveThreeTimesInto({first, second, databaseFolder + "\\" + Hyou + "\\..\\" + Da + "."});
    std::vector<std::string> expected;
    for (int save = 1; save <= 3; ++save) {
        expected.push_back(StatusEvent(BuiltIn(40016)));
        for (const std::string* folder : {&first, &second}) {
            std::string question = CreateQuestionText(*folder + "\\SavedDBs");
            if (save == 1) expected.push_back(BoxEvent(MB_ICONQUESTION, MB_YESNO, IDYES, question));
            expected.push_back(StatusEvent(BackedUpText(folder == &first ? 0 : 1)));
        }
        expected.push_back(StatusEvent(SameFolderText(2, 1)));
        expected.push_back(StatusEvent(BuiltIn(40014)));
    }
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(ReadFolder(first + "\\SavedDBs"), ThreeSavesRotatedOnce());
    EXPECT_EQ(ReadFolder(second + "\\SavedDBs"), ThreeSavesRotatedOnce());
}

// A box text is cut to its buffer's 499 bytes; a cut there that falls inside
// a double-byte character leaves the whole character out, never its lead byte.
TEST_F(BackupRunDoubleByte, ABoxTextCutInsideADoubleByteCharacterEndsAtTheLastWholeOne) {
    std::string failure = BuiltIn(40017);
    std::string before = failure.substr(0, failure.find('%'));
    // The destination's double-byte characters begin at byte 498 of the box text.
    size_t wholePart = 498 - before.size();
    std::string destination = "C:\\" + std::string(wholePart - 3, 'a');
    for (int n = 0; n < 5; ++n) destination += FuTo;
    StoreDestination(1, destination);
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    std::vector<std::string> errorTexts;
    for (const BoxRecord& box : Boxes())
        if (box.Icon() == MB_ICONERROR) errorTexts.push_back(box.text);
    ASSERT_EQ(errorTexts.size(), 1u);
    // The reason follows the cut text after an empty line.
    std::string cut = before + destination.substr(0, wholePart) + "\n\n";
    EXPECT_EQ(errorTexts[0].substr(0, cut.size()), cut);
}

}  // namespace
