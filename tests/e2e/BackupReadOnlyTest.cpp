// SPDX-License-Identifier: GPL-2.0-or-later
// Read-only files in a backup run: the database itself, and generations that
// an older version of the plug-in left read-only.  Every save succeeds and
// leaves exactly the generations, none of them read-only.
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

// Saves several versions of the database while it, or the generations already present, carry the
// read-only attribute. Each case first lays down old generations and marks them, then starts the
// plug-in and alternates WriteVersion with Save. The version number written into the database
// identifies the save a generation came from, so the final folder shows both the order and the
// number kept.
const char Stem[] = "Backup_of_Passwords.kdb-";

bool IsReadOnly(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void SetReadOnly(const std::string& path, bool readOnly) {
    SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

std::string Version(int save) {
    return "version " + std::to_string(save);
}

struct ReadOnlyCase {
    const char* what;
    int keepCount;
    bool databaseReadOnly;
    int olderReadOnlyGenerations;  // generations 0.. left read-only by an older version
    int saves;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
    *out << c.what;
}

class BackupReadOnly : public BackupFixture, public ::testing::WithParamInterface<ReadOnlyCase> {
protected:
    // A new version of the database, read-only again when the case says so.
    void WriteVersion(int save) {
        // Windows refuses to open a read-only file for writing, so the attribute is lifted for the
        // write and put back before the save sees the file.
        SetReadOnly(databasePath, false);
        WriteFile(databasePath, Version(save));
        SetReadOnly(databasePath, GetParam().databaseReadOnly);
    }

    std::string copies;
};

TEST_P(BackupReadOnly, EverySaveSucceedsAndLeavesOnlyWritableGenerations) {
    const ReadOnlyCase& c = GetParam();
    Store("Quillvane.KeepXBackups", std::to_string(c.keepCount));
    StoreDestination(1, InTestDir("Backups"));
    copies = InTestDir("Backups\\SavedDBs");
    // No folder question is among the expected events, so the folder has to exist before the first
    // save even when there are 0 older generations.
    WriteGenerations(copies, Stem, c.olderReadOnlyGenerations);
    for (int n = 0; n < c.olderReadOnlyGenerations; ++n) SetReadOnly(copies + "\\" + Stem + std::to_string(n), true);
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int save = 1; save <= c.saves; ++save) {
        WriteVersion(save);
        ClearEvents();
        Save();
        EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                      StatusEvent(BuiltIn(40014))}))
            << "save " << save;
    }
    FolderContent expected;
    // Old generations are left out of the expectation, so a case that has them needs at least as
    // many saves as its keep count to push them out. With keep 3 and 4 saves, generations 0, 1 and
    // 2 hold versions 4, 3 and 2.
    int kept = c.saves < c.keepCount ? c.saves : c.keepCount;
    for (int n = 0; n < kept; ++n) expected[Stem + std::to_string(n)] = Version(c.saves - n);
    EXPECT_EQ(ReadFolder(copies), expected);
    for (const std::string& name : ListDirectory(copies)) EXPECT_FALSE(IsReadOnly(copies + "\\" + name)) << name;
    // The copies must be writable, but that may not be reached by clearing the attribute on the
    // source.
    EXPECT_EQ(IsReadOnly(databasePath), c.databaseReadOnly) << "the database's own attribute was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupReadOnly,
    ::testing::Values(ReadOnlyCase{"read-only database, keep 1", 1, true, 0, 3},
                      ReadOnlyCase{"read-only database, keep 3", 3, true, 0, 5},
                      ReadOnlyCase{"read-only generations of an older version, keep 1", 1, false, 1, 2},
                      ReadOnlyCase{"read-only generations of an older version, keep 3", 3, false, 3, 4},
                      ReadOnlyCase{"read-only database over read-only generations, keep 3", 3, true, 3, 4}));

}  // namespace
