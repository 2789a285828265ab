// The good run after a stopped one (KeePass killed, the power gone, the stick
// pulled out) keeps the newest copies: for every place a run on a full folder
// can stop at, and for a folder with a generation deleted by hand, one good
// run leaves generation 0 = the database, then the newest copies that were
// there in age order up to the keep count, and nothing else.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";
const std::string Temporary = "new.quillvane-tmp";
const std::string SetAside = "old.quillvane-tmp";
constexpr int StoppedRunsCopy = -1;

// The content of a copy by its age: the stopped run's own copy, or the
// generation with that number before the stopped run.
std::string CopyOfAge(int age) {
    return age == StoppedRunsCopy ? "the stopped run's copy" : "generation " + std::to_string(age) + " from before";
}

// Name after the stem (a generation number, or the temporary or set-aside
// copy's suffix) -> the age of the copy it holds.
using Folder = std::map<std::string, int>;

struct StoppedRun {
    std::string what;
    int keepCount;
    Folder folder;
};

void PrintTo(const StoppedRun& c, std::ostream* out) {
    *out << "keep " << c.keepCount << ", " << c.what;
}

Folder FullFolder(int keepCount) {
    Folder folder;
    for (int n = 0; n < keepCount; ++n) folder[std::to_string(n)] = n;
    return folder;
}

void Rename(Folder& folder, const std::string& from, const std::string& to) {
    folder[to] = folder[from];
    folder.erase(from);
}

// The folder after each step of a run on a full folder: the copy, the
// oldest set aside, the moves from the top down, the rename to generation 0.
std::vector<StoppedRun> StoppedRuns(int keepCount) {
    std::vector<StoppedRun> runs;
    Folder folder = FullFolder(keepCount);
    auto stop = [&](const std::string& what) { runs.push_back({what, keepCount, folder}); };
    folder[Temporary] = StoppedRunsCopy;
    stop("stopped after the copy");
    if (keepCount == 1) {
        folder[SetAside] = 2;
        stop("with a copy set aside by a run with keep count 3");
        return runs;
    }
    Rename(folder, std::to_string(keepCount - 1), SetAside);
    stop("stopped after the set-aside");
    for (int n = keepCount - 2; n >= 0; --n) {
        Rename(folder, std::to_string(n), std::to_string(n + 1));
        stop(n > 0 ? "stopped after moving generation " + std::to_string(n) : "stopped before the last rename");
    }
    Rename(folder, Temporary, "0");
    stop("stopped before the set-aside was deleted");
    Folder gap = FullFolder(keepCount);
    gap.erase(std::to_string(keepCount / 2));
    runs.push_back({"generation " + std::to_string(keepCount / 2) + " deleted by hand", keepCount, gap});
    return runs;
}

std::vector<StoppedRun> AllStoppedRuns() {
    std::vector<StoppedRun> runs;
    for (int keepCount : {1, 3, 5}) {
        std::vector<StoppedRun> more = StoppedRuns(keepCount);
        runs.insert(runs.end(), more.begin(), more.end());
    }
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
        for (const auto& [name, age] : GetParam().folder) WriteFile(copies + "\\" + Stem + name, CopyOfAge(age));
    }

    // Every copy that was kept; the temporary one never was.
    std::vector<int> KeptAges() const {
        std::vector<int> ages;
        for (const auto& [name, age] : GetParam().folder)
            if (name != Temporary) ages.push_back(age);
        std::sort(ages.begin(), ages.end());
        return ages;
    }

    // The database at 0, then the kept copies, newest first, as many as the keep count holds.
    FolderContent NewestCopies() const {
        std::vector<int> ages = KeptAges();
        FolderContent expected{{Stem + "0", ReadFile(databasePath)}};
        for (size_t n = 1; n < static_cast<size_t>(GetParam().keepCount) && n <= ages.size(); ++n)
            expected[Stem + std::to_string(n)] = CopyOfAge(ages[n - 1]);
        return expected;
    }

    std::string copies;
};

TEST_P(RunAfterStoppedRun, GoodRunLeavesTheDatabaseAndThenTheNewestCopiesInAgeOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)), StatusEvent(BackedUpText(0)),
                                                  StatusEvent(BuiltIn(40014))}));
    EXPECT_EQ(ReadFolder(copies), NewestCopies());
}

// A run that cannot copy (here the database is gone) in the same folders
// loses none of the copies the keep count holds, newest first, and leaves no
// unfinished one.
TEST_P(RunAfterStoppedRun, FailedRunKeepsTheCopiesTheKeepCountHoldsAndLeavesNoUnfinishedOne) {
    DeleteFileA(databasePath.c_str());
    ASSERT_NO_FATAL_FAILURE(Start());
    Save();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(copies + "\\" + Stem + "0")),
                                                  StatusEvent(BuiltIn(40013))}));
    std::vector<std::string> left;
    for (const auto& [name, content] : ReadFolder(copies)) left.push_back(content);
    std::vector<int> ages = KeptAges();
    ages.resize(std::min(ages.size(), static_cast<size_t>(GetParam().keepCount)));
    std::vector<std::string> kept;
    for (int age : ages) kept.push_back(CopyOfAge(age));
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_FALSE(FileExists(copies + "\\" + Stem + Temporary));
}

INSTANTIATE_TEST_SUITE_P(KeepCounts, RunAfterStoppedRun, ::testing::ValuesIn(AllStoppedRuns()));

}  // namespace
