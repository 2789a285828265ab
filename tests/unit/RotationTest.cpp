// SPDX-License-Identifier: GPL-2.0-or-later
// The rotation of one destination on a folder in memory: the folders that
// stopped runs, failing calls and changed keep counts leave, each with the
// folder one good run must make of it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "backup/CopyNames.h"
#include "backup/NewGeneration.h"
#include "backup/Rotation.h"
#include "tests/unit/MemoryFolder.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";
const std::string Former = Stem + "old.quillvane-tmp";
// The full path stem, for CopyNames. Stem, Gen and Aside are bare file names, as Put takes them
// and Files returns them.
const std::string Base = std::string(MemoryFolder::Folder) + "\\" + Stem;
// Below every age used in the starting folders, which begin at 0, so Put's and BackUpInto's
// reckoning of time makes this copy the newest.
constexpr int New = -1;

std::string Gen(int number) { return Stem + std::to_string(number); }
std::string Aside(int number) { return "Backup_of_Passwords.kdb~" + std::to_string(number); }

// Copies by age: a<N> is the copy of age N, and New the run's own.
FolderFiles Holding(const std::vector<std::pair<std::string, int>>& files) {
    FolderFiles folder;
    for (const auto& [name, age] : files) folder[name] = CopyOfAge(age);
    return folder;
}

// Both folders are listed whole: a file that should stay untouched has to appear in after as well
// as in before.
struct GoodRunCase {
    const char* what;
    int keepCount;
    FolderFiles before;
    FolderFiles after;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's
// description instead of the raw bytes of the struct.
void PrintTo(const GoodRunCase& c, std::ostream* out) { *out << c.what; }

class GoodRun : public ::testing::TestWithParam<GoodRunCase> {};

// No fault is armed, so every call works by the folder's ordinary rules. The comparison covers all
// files in the folder, so a lock file, a temporary copy or a set-aside copy left behind fails the
// case just as a lost generation does.
TEST_P(GoodRun, LeavesTheNewCopyAndThenTheNewestCopiesWithNoGap) {
    MemoryFolder folder;
    folder.Put(GetParam().before);
    EXPECT_TRUE(BackUpInto(folder, GetParam().keepCount, New));
    EXPECT_EQ(folder.Files(), GetParam().after) << Describe(folder.Files());
}

INSTANTIATE_TEST_SUITE_P(
    StoppedRuns, GoodRun,
    ::testing::Values(
        GoodRunCase{"keep 5: -2 deleted by hand, then a run stopped after two moves", 5,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(4), 3}, {Former, 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 3}, {Gen(4), 4}})},
        GoodRunCase{"keep 5: a full folder, two runs stopped in a row", 5,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(4), 2}, {Former, 3}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}})},
        GoodRunCase{"keep 3: -0 deleted by hand, then a run stopped after two moves", 3,
                    Holding({{Gen(2), 1}, {Former, 2}}), Holding({{Gen(0), New}, {Gen(1), 1}, {Gen(2), 2}})},
        GoodRunCase{"keep 5 lowered to 3, a run stopped after the set-aside, keep 5 again", 5,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Former, 2}, {Gen(3), 3}, {Gen(4), 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}})},
        GoodRunCase{"keep 5: a full folder stopped after two moves, under the former names", 5,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(3), 2}, {Gen(4), 3}, {Former, 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}})},
        GoodRunCase{"keep 5 lowered to 3, a run stopped after the set-aside, keep 5 again, own names", 5,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Aside(2), 2}, {Gen(3), 3}, {Gen(4), 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}})},
        GoodRunCase{"keep 3: stopped before the set-aside copy was deleted", 3,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(2), 2}, {Aside(2), 3}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}})},
        GoodRunCase{"keep 4: a gap, a run stopped after the set-aside, keep 4 again", 4,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(3), 2}, {Aside(3), 3}, {"Backup_of_Passwords.kdb~~3", 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}})},
        GoodRunCase{"keep 3 with 3 left alone: a copy set aside from 4 stays after it", 3,
                    Holding({{Gen(0), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}, {Aside(4), 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}, {Aside(4), 4}})}));

// Copies move up only as far as needed to close the gaps. With keep 6 and generations 0, 2 and 4,
// the new copy takes 0, the old 0 moves to 1, 2 stays, and 4 moves down to 3. Numbers at or above
// the keep count are left alone, which is why generation 1 survives keep 1, and generation 1000
// survives keep 1001, which counts as 1000.
INSTANTIATE_TEST_SUITE_P(
    Folders, GoodRun,
    ::testing::Values(
        GoodRunCase{"keep 3, full", 3, Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(2), 2}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}})},
        GoodRunCase{"keep 3, only generation 0", 3, Holding({{Gen(0), 0}}), Holding({{Gen(0), New}, {Gen(1), 0}})},
        GoodRunCase{"keep 4 with 0, 1 and 3: the gap is filled, 3 kept", 4,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(3), 3}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 3}})},
        GoodRunCase{"keep 6, two gaps: both filled", 6, Holding({{Gen(0), 0}, {Gen(2), 2}, {Gen(4), 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 2}, {Gen(3), 4}})},
        GoodRunCase{"keep 1 replaces generation 0", 1, Holding({{Gen(0), 0}, {Gen(1), 1}}),
                    Holding({{Gen(0), New}, {Gen(1), 1}})},
        GoodRunCase{"keep 0 counts as 1", 0, Holding({{Gen(0), 0}}), Holding({{Gen(0), New}})},
        GoodRunCase{"the lowest int counts as 1", INT_MIN, Holding({{Gen(0), 0}}), Holding({{Gen(0), New}})},
        GoodRunCase{"keep 2 is one move", 2, Holding({{Gen(0), 0}, {Gen(1), 1}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}})},
        GoodRunCase{"keep lowered from 5 to 3 leaves 3 and 4 alone", 3,
                    Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(2), 2}, {Gen(3), 3}, {Gen(4), 4}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 3}, {Gen(4), 4}})},
        GoodRunCase{"keep 12, two-digit numbers without leading zeros", 12,
                    Holding({{Gen(0), 0}, {Gen(9), 9}, {Gen(10), 10}, {Gen(11), 11}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 9}, {Gen(3), 10}, {Gen(4), 11}})},
        GoodRunCase{"keep 1001 counts as 1000", 1001, Holding({{Gen(0), 0}, {Gen(999), 999}, {Gen(1000), 1000}}),
                    Holding({{Gen(0), New}, {Gen(1), 0}, {Gen(2), 999}, {Gen(1000), 1000}})},
        GoodRunCase{"an empty folder", 5, {}, Holding({{Gen(0), New}})}));

// The copies under their names; the temporary copy is none yet.
FolderFiles CopiesIn(const MemoryFolder& folder) {
    FolderFiles copies;
    for (const auto& [name, content] : folder.Files())
        if (AgeOf(content) && name != "Backup_of_Passwords.kdb~") copies[name] = content;
    return copies;
}

// The run stopped at the first call after which the folder's copies are
// `wanted`; false when no stop leaves that.
bool StopWhere(MemoryFolder& folder, int keepCount, int age, const FolderFiles& wanted) {
    for (int call = 1;; ++call) {
        MemoryFolder trial = folder;
        trial.Arm(MemoryFolder::Fault::Stop, call);
        BackUpInto(trial, keepCount, age);
        if (CopiesIn(trial) == wanted) {
            folder = trial;
            folder.Arm(MemoryFolder::Fault::None, 0);
            return true;
        }
        if (trial.Calls() < call) return false;
    }
}

// The run stopped at the last call before its copy is generation 0.
void StopBeforeNaming(MemoryFolder& folder, int keepCount, int age) {
    MemoryFolder before = folder;
    for (int call = 1;; ++call) {
        MemoryFolder trial = folder;
        trial.Arm(MemoryFolder::Fault::Stop, call);
        BackUpInto(trial, keepCount, age);
        if (trial.Files()[Gen(0)] == CopyOfAge(age)) break;
        before = trial;
    }
    folder = before;
    folder.Arm(MemoryFolder::Fault::None, 0);
}

// Keep 5: a run stopped after moving -1 to -2; keep 3: a run stopped just
// before it names its copy; keep 5: the good run keeps the four newest old
// copies, as they were before the keep counts changed.
TEST(KeepCountsChanged, StoppedRunsAtKeepFiveAndThreeLeaveNamesAGoodRunAtFiveReadsInAgeOrder) {
    MemoryFolder folder;
    folder.Put(Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(2), 2}, {Gen(3), 3}, {Gen(4), 4}}));
    ASSERT_TRUE(StopWhere(folder, 5, -1, Holding({{Gen(0), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}, {Aside(4), 4}})));
    StopBeforeNaming(folder, 3, -2);
    EXPECT_TRUE(BackUpInto(folder, 5, -3));
    EXPECT_EQ(CopiesIn(folder), Holding({{Gen(0), -3}, {Gen(1), 0}, {Gen(2), 1}, {Gen(3), 2}, {Gen(4), 3}}))
        << Describe(folder.Files());
}

// Keep 4 with a gap, as a run that took the folder for full left it: a copy
// set aside from 3 after generation 3; keep 3 leaves both alone, and keep 4
// again drops the older.
TEST(KeepCountsChanged, ACopySetAsideAfterAGenerationLeftAloneStaysAfterIt) {
    MemoryFolder folder;
    folder.Put(Holding({{Gen(0), 0}, {Gen(3), 2}, {Aside(3), 3}}));
    EXPECT_TRUE(BackUpInto(folder, 3, -1));
    EXPECT_EQ(CopiesIn(folder), Holding({{Gen(0), -1}, {Gen(1), 0}, {Gen(3), 2}, {Aside(3), 3}}));
    EXPECT_TRUE(BackUpInto(folder, 4, -2));
    EXPECT_EQ(CopiesIn(folder), Holding({{Gen(0), -2}, {Gen(1), -1}, {Gen(2), 0}, {Gen(3), 2}}))
        << Describe(folder.Files());
}

// Another program (a scanner, a second viewer) holds -1 open without delete sharing.
TEST(FailingRun, LeavesEveryCopyOfAFolderAStoppedRunLeft) {
    // Five copies for keep 5, so a good run has to drop the one of age 4. This makes the run
    // delete as well as move, and each of those calls gets its turn to fail.
    const FolderFiles before = Holding({{Gen(0), 0}, {Gen(1), 1}, {Gen(3), 2}, {Gen(4), 3}, {Former, 4}});
    MemoryFolder trial;
    trial.Put(before);
    // The trial must succeed, or its call count would cover only part of a run and later calls
    // would never be made to fail.
    ASSERT_TRUE(BackUpInto(trial, 5, New));
    // Each pass starts from a fresh folder with the same files. Until the armed call the run
    // repeats the trial's calls, so the numbers from the trial fit it.
    for (int call = 1; call <= trial.Calls(); ++call) {
        MemoryFolder folder;
        folder.Put(before);
        folder.Arm(MemoryFolder::Fault::Fail, call, ERROR_SHARING_VIOLATION);
        // The result is not asserted, but handed to the oracle together with the files, which
        // judges whether the two agree with what the run promises.
        bool made = BackUpInto(folder, 5, New);
        CopyOracle oracle(Stem, 5, before);
        for (const std::string& problem : oracle.AfterFaultyRun(folder.Files(), New, made))
            ADD_FAILURE() << "call " << call << " failing: " << problem;
    }
}

// The temporary name and the first set-aside name fit wherever the generations the keep count needs fit.
TEST(CopyNames, TheRunsOwnNamesAreNoLongerThanTheHighestGeneration) {
    // The loop takes in every count KeptGenerations can return. The tightest case is keep 1, where
    // the highest generation ends in -0 and leaves room for a single digit. Keep 11 is the first
    // count whose highest number, 10, has two digits.
    const CopyNames names(Base);
    for (int keepCount = 1; keepCount <= 1000; ++keepCount) {
        size_t highest = names.Generation(keepCount - 1).size();
        EXPECT_LE(names.Temporary().size(), highest) << "keep " << keepCount;
        EXPECT_LE(names.SetAside(keepCount - 1).size(), highest) << "keep " << keepCount;
    }
}

TEST(CopyNames, NoNameIsTakenForAnother) {
    const CopyNames names(Base);
    struct Reading {
        std::string name;
        CopyNames::Kind kind;
        int number;
        int rank;
    };
    const std::vector<Reading> readings{
        {Gen(0), CopyNames::GenerationName, 0, 0},
        {Gen(12), CopyNames::GenerationName, 12, 0},
        {"backup_of_passwords.KDB-7", CopyNames::GenerationName, 7, 0},
        {Stem + "07", CopyNames::OtherName, -1, 0},
        {Stem + "x", CopyNames::OtherName, -1, 0},
        {Aside(3), CopyNames::SetAsideName, 3, 0},
        {"Backup_of_Passwords.kdb~~3", CopyNames::SetAsideName, 3, 1},
        {"Backup_of_Passwords.kdb~~~12", CopyNames::SetAsideName, 12, 2},
        {"Backup_of_Passwords.kdb~", CopyNames::TemporaryName, -1, 0},
        {"Backup_of_Passwords.kdb~~", CopyNames::OtherName, -1, 0},
        {Former, CopyNames::FormerSetAsideName, -1, 0},
        {Stem + "new.quillvane-tmp", CopyNames::FormerTemporaryName, -1, 0},
        {"Backup_of_Passwords.kdb", CopyNames::OtherName, -1, 0},
        {"Backup_of_Passwords.kdb-0-1", CopyNames::OtherName, -1, 0},
        {"Backup_of_Passwords.kdbx-0", CopyNames::OtherName, -1, 0},
        {"Backup_of_Passwords.kdb~3~", CopyNames::OtherName, -1, 0},
        {"Backup_of_Passwords.kdb~~3~", CopyNames::OtherName, -1, 0},
    };
    for (const Reading& r : readings) {
        CopyNames::Reading reading = names.Read(r.name);
        EXPECT_EQ(reading.kind, r.kind) << r.name;
        if (r.number >= 0) {
            EXPECT_EQ(reading.number, r.number) << r.name;
            EXPECT_EQ(reading.rank, r.rank) << r.name;
        }
    }
}

// Checks both limits with their neighbours, 0 and 1 below, 1000 and 1001 above, and the two ends
// of int, where careless arithmetic on the count would overflow.
TEST(KeptGenerations, HoldsEveryKeepCountBetweenOneAndOneThousand) {
    EXPECT_EQ(KeptGenerations(INT_MIN), 1);
    EXPECT_EQ(KeptGenerations(0), 1);
    EXPECT_EQ(KeptGenerations(1), 1);
    EXPECT_EQ(KeptGenerations(10), 10);
    EXPECT_EQ(KeptGenerations(1000), 1000);
    EXPECT_EQ(KeptGenerations(1001), 1000);
    EXPECT_EQ(KeptGenerations(INT_MAX), 1000);
}

}  // namespace
