// SPDX-License-Identifier: GPL-2.0-or-later
// The good run after a stopped one (KeePass killed, the power gone, the stick
// pulled out) keeps the newest copies, and a failing run after one loses
// none: for every place a run on a full folder can stop at, under this
// version's names and the version's before, for the folders two stops or a
// generation deleted by hand leave, judged by the copy oracle.
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/oracle/CopyOracle.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";
constexpr int NewCopy = -1;

// The names a run of each version makes on its way.
struct Naming {
    const char* version;
    std::string temporary;
    std::string (*setAside)(int oldest);
};

const Naming ThisVersion{"", "Backup_of_Passwords.kdb~",
                         [](int oldest) { return "Backup_of_Passwords.kdb~" + std::to_string(oldest); }};
const Naming FormerVersion{", former names", Stem + "new.quillvane-tmp",
                           [](int) { return Stem + "old.quillvane-tmp"; }};

struct StoppedRun {
    std::string what;
    int keepCount;
    FolderFiles folder;
};

void PrintTo(const StoppedRun& c, std::ostream* out) { *out << "keep " << c.keepCount << ", " << c.what; }

std::string Generation(int number) { return Stem + std::to_string(number); }

FolderFiles FullFolder(int keepCount) {
    FolderFiles folder;
    for (int n = 0; n < keepCount; ++n) folder[Generation(n)] = CopyOfAge(n);
    return folder;
}

void Rename(FolderFiles& folder, const std::string& from, const std::string& to) {
    folder[to] = folder[from];
    folder.erase(from);
}

// The folder after each step of a run on a full folder: the copy, the
// oldest set aside, the moves from the top down, the rename to generation 0.
std::vector<StoppedRun> StoppedRuns(int keepCount, const Naming& naming) {
    std::vector<StoppedRun> runs;
    FolderFiles folder = FullFolder(keepCount);
    auto stop = [&](const std::string& what) { runs.push_back({what + naming.version, keepCount, folder}); };
    folder[naming.temporary] = "an unfinished copy";
    stop("stopped after the copy");
    if (keepCount == 1) return runs;
    std::string setAside = naming.setAside(keepCount - 1);
    Rename(folder, Generation(keepCount - 1), setAside);
    stop("stopped after the set-aside");
    for (int n = keepCount - 2; n >= 0; --n) {
        Rename(folder, Generation(n), Generation(n + 1));
        stop(n > 0 ? "stopped after moving generation " + std::to_string(n) : "stopped before the last rename");
    }
    folder[naming.temporary] = CopyOfAge(NewCopy);
    Rename(folder, naming.temporary, Generation(0));
    stop("stopped before the set-aside was deleted");
    return runs;
}

FolderFiles Holding(const std::vector<std::pair<std::string, int>>& files) {
    FolderFiles folder;
    for (const auto& [name, age] : files) folder[name] = CopyOfAge(age);
    return folder;
}

std::vector<StoppedRun> AllStoppedRuns() {
    std::vector<StoppedRun> runs;
    for (int keepCount : {1, 3, 5})
        for (const Naming* naming : {&ThisVersion, &FormerVersion}) {
            std::vector<StoppedRun> more = StoppedRuns(keepCount, *naming);
            runs.insert(runs.end(), more.begin(), more.end());
        }
    runs.push_back({"with a copy set aside by a run with keep count 3", 1,
                    Holding({{Generation(0), 0}, {Stem + "old.quillvane-tmp", 2}})});
    runs.push_back({"with a copy set aside by a run with keep count 3, this version's name", 1,
                    Holding({{Generation(0), 0}, {ThisVersion.setAside(2), 2}})});
    FolderFiles gap = FullFolder(5);
    gap.erase(Generation(2));
    runs.push_back({"generation 2 deleted by hand", 5, gap});
    const std::string former = Stem + "old.quillvane-tmp";
    runs.push_back({"-2 deleted by hand, then a run stopped after two moves", 5,
                    Holding({{Generation(0), 0}, {Generation(1), 1}, {Generation(4), 3}, {former, 4}})});
    runs.push_back({"two runs stopped in a row", 5,
                    Holding({{Generation(0), 0}, {Generation(1), 1}, {Generation(4), 2}, {former, 3}})});
    runs.push_back({"-0 deleted by hand, then a run stopped after two moves", 3,
                    Holding({{Generation(2), 1}, {former, 2}})});
    runs.push_back({"keep lowered to 3, a run stopped after the set-aside, keep raised to 5", 5,
                    Holding({{Generation(0), 0}, {Generation(1), 1}, {former, 2}, {Generation(3), 3},
                             {Generation(4), 4}})});
    return runs;
}

class RunAfterStoppedRun : public BackupFixture, public ::testing::WithParamInterface<StoppedRun> {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        Store("Quillvane.KeepXBackups", std::to_string(GetParam().keepCount));
        StoreDestination(1, InTestDir("Backups"));
        copies = InTestDir("Backups\\SavedDBs");
        MakeDirectories(copies);
        // Each copy last written when the database was, the older the earlier.
        for (const auto& [name, content] : GetParam().folder) {
            std::string path = copies + "\\" + name;
            WriteFile(path, content);
            std::optional<int> age = AgeOf(content);
            SetWritten(path, age ? *age : 0);
        }
        WriteFile(databasePath, CopyOfAge(NewCopy - 1));
        SetWritten(databasePath, NewCopy - 1);
    }

    // Hours before a fixed moment, by age.
    static void SetWritten(const std::string& path, int age) {
        ULARGE_INTEGER time;
        time.QuadPart = 134000000000000000ULL - static_cast<ULONGLONG>(age + 10) * 36000000000ULL;
        FILETIME written{time.LowPart, time.HighPart};
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }

    std::string copies;
};

TEST_P(RunAfterStoppedRun, GoodRunLeavesTheDatabaseAndThenTheNewestCopiesInAgeOrder) {
    CopyOracle oracle(Stem, GetParam().keepCount, GetParam().folder);
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    for (const std::string& problem : oracle.AfterCompletedRun(ReadFolder(copies), NewCopy - 1, true))
        ADD_FAILURE() << problem;
}

// A run that cannot copy (here the database is gone) in the same folders
// loses none of the copies and reports the failed copy.
TEST_P(RunAfterStoppedRun, FailedRunLosesNoCopy) {
    CopyOracle oracle(Stem, GetParam().keepCount, GetParam().folder);
    DeleteFileA(databasePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(copies + "\\" + Generation(0), ERROR_FILE_NOT_FOUND,
                                                                               databasePath)),
                                                  StatusEvent(BuiltIn(40013))}));
    for (const std::string& problem : oracle.AfterFaultyRun(ReadFolder(copies), NewCopy - 1, false))
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(KeepCounts, RunAfterStoppedRun, ::testing::ValuesIn(AllStoppedRuns()));

}  // namespace
