// SPDX-License-Identifier: GPL-2.0-or-later
// The crash-consistency check on folders made up by hand: the reading of each
// state a killed run can leave behind, and the oracle's verdict on it and on
// what the next run makes of it, for sound folders and for each way a run
// could have gone wrong.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "tests/crash/GenerationCheck.h"

namespace {

// Builds folders in memory from a short notation and checks how they are read and judged. Folder()
// makes a FolderState, AsCopies() turns it into what the oracle reads, and ExpectVerdict()
// compares the oracle's problems with the expected one. The oracle starts from `set`, five
// generations of ages 0 to 4, which also supplies the file names. A case about the next run first
// shows the oracle the folder the kill left. The later suites pass input straight to PhaseOf(),
// MomentOf() and GenerationNumber().
const GenerationSet set{"Backup_of_Passwords.kdb-", 5};
// The run's own names: the base name with "~" for its closing "-".
const std::string OwnRoot = "Backup_of_Passwords.kdb";

// "0=o0 1=o1 ~=db ~4=o4 x=?": a number names that
// generation, a word from "~" on the run's own name, any other word the stem
// followed by it; "db" is the killed run's copy, "next" the next run's, "oN"
// old generation N, "?" anything else (an unfinished or foreign copy).
FolderState Folder(const std::string& description) {
    FolderState folder;
    std::istringstream words(description);
    for (std::string word; words >> word;) {
        size_t equals = word.find('=');
        std::string name = word.substr(0, equals), what = word.substr(equals + 1);
        // Both full words are tried before the letter `o`, and a number must follow an `o` or
        // std::stoi throws: `o4` becomes Held::Old(4), while `?` falls through to garbage.
        Held held = what == "db"     ? Held::KilledRuns()
                    : what == "next" ? Held::NextRuns()
                    : what[0] == 'o' ? Held::Old(std::stoi(what.substr(1)))
                                     : Held::Garbage();
        // `4` becomes Backup_of_Passwords.kdb-4 and `~4` becomes Backup_of_Passwords.kdb~4. A name
        // given twice keeps its last content.
        folder[name[0] == '~' ? OwnRoot + name : set.stem + name] = held;
    }
    return folder;
}

std::string Lines(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) text += "\n" + problem;
    return text;
}

// Empty `expected`: the oracle finds nothing; otherwise one of its problems contains it.
void ExpectVerdict(const std::vector<std::string>& problems, const std::string& expected) {
    // An empty text needs its own branch: find("") matches any string, so the search below would
    // accept a folder with problems and reject one with none.
    if (expected.empty()) {
        EXPECT_TRUE(problems.empty()) << Lines(problems);
        return;
    }
    bool found = false;
    for (const std::string& problem : problems) found = found || problem.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << "expected \"" << expected << "\" among:" << Lines(problems);
}

TEST(CopiesRead, AsTheOracleReadsThem) {
    FolderFiles read = AsCopies(Folder("0=next 1=db 2=o0 ~=? ~4=o4"));
    EXPECT_EQ(read.at(set.stem + "0"), CopyOfAge(NextRunsAge));
    EXPECT_EQ(read.at(set.stem + "1"), CopyOfAge(KilledRunsAge));
    EXPECT_EQ(read.at(set.stem + "2"), CopyOfAge(0));
    // The run's own name does not hide a copy: a set-aside generation counts with its age, which
    // lets a half-finished rotation be sound.
    EXPECT_EQ(read.at(OwnRoot + "~4"), CopyOfAge(4));
    EXPECT_EQ(AgeOf(read.at(OwnRoot + "~")), std::nullopt);
}

struct KillCase {
    const char* what;
    const char* afterKill;
    const char* problem;  // "" when sound
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// KillCase for failures to show this text.
void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.what << ": " << c.afterKill;
}

class FolderAfterKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(FolderAfterKill, IsSoundWhenItStillHoldsEveryCopyTheNextRunKeeps) {
    CopyOracle oracle = OracleBeforeTheRun(set);
    ExpectVerdict(oracle.AfterFaultyRun(AsCopies(Folder(GetParam().afterKill)), KilledRunsAge, std::nullopt),
                  GetParam().problem);
}

// Soundness hangs on contents, not numbers. Half rotated, number 2 is empty, yet o2 is under 3, o3
// under 4 and o4 under `~4`, so the five ages are all there. Age 4 may go once the new copy is
// generation 0, as in "complete"; with db still under `~` the same loss is a problem. In the last
// case the old ages survive, but the torn file under number 0 is reported by name.
INSTANTIATE_TEST_SUITE_P(
    States, FolderAfterKill,
    ::testing::Values(
        KillCase{"untouched", "0=o0 1=o1 2=o2 3=o3 4=o4", ""},
        KillCase{"a copy under way", "0=o0 1=o1 2=o2 3=o3 4=o4 ~=?", ""},
        KillCase{"the oldest set aside", "0=o0 1=o1 2=o2 3=o3 ~4=o4 ~=db", ""},
        KillCase{"half rotated, a gap in the middle", "0=o0 1=o1 3=o2 4=o3 ~4=o4 ~=db", ""},
        KillCase{"rotated, not yet renamed", "1=o0 2=o1 3=o2 4=o3 ~4=o4 ~=db", ""},
        KillCase{"renamed, the oldest still set aside", "0=db 1=o0 2=o1 3=o2 4=o3 ~4=o4", ""},
        KillCase{"complete", "0=db 1=o0 2=o1 3=o2 4=o3", ""},
        KillCase{"the oldest deleted before the copy was generation 0", "0=o0 1=o1 2=o2 3=o3 ~=db",
                 "the copy of age 4 was lost"},
        KillCase{"a generation gone", "0=o0 1=o1 3=o3 4=o4", "the copy of age 2 was lost"},
        KillCase{"a generation replaced by a move", "0=o0 1=o1 2=o1 3=o3 4=o4 ~=db", "the copy of age 2 was lost"},
        KillCase{"generation 0 torn in place", "0=? 1=o1 2=o2 3=o3 4=o4", "the copy of age 0 was lost"},
        KillCase{"generation 0 torn after the rotation", "0=? 1=o0 2=o1 3=o2 4=o3 ~4=o4",
                 "Backup_of_Passwords.kdb-0 holds no complete copy"}));

struct NextRunCase {
    const char* what;
    const char* afterKill;
    const char* afterNextRun;
    const char* problem;  // "" when sound
};

void PrintTo(const NextRunCase& c, std::ostream* out) {
    *out << c.what << ": " << c.afterKill << " -> " << c.afterNextRun;
}

// Where kills land: before the rotation, half-way through it, before the
// rename, before the set-aside copy was deleted.
const char BeforeTheRotation[] = "0=o0 1=o1 2=o2 3=o3 4=o4 ~=?";
const char HalfRotated[] = "0=o0 1=o1 3=o2 4=o3 ~4=o4 ~=db";
const char BeforeTheRename[] = "1=o0 2=o1 3=o2 4=o3 ~4=o4 ~=db";
const char BeforeTheDelete[] = "0=db 1=o0 2=o1 3=o2 4=o3 ~4=o4";
// Right when the killed run's copy had not become generation 0: the next run's copy takes that
// place, and o4 drops out as the sixth.
const char Rotated[] = "0=next 1=o0 2=o1 3=o2 4=o3";
// The cases below share this start of the oracle's message, so they show that a folder is wrong,
// not in which way.
const char NotTheNewest[] = "after the completed run the folder holds";

class FolderAfterTheNextRun : public ::testing::TestWithParam<NextRunCase> {};

TEST_P(FolderAfterTheNextRun, HoldsExactlyTheNewestCopiesInAgeOrder) {
    CopyOracle oracle = OracleBeforeTheRun(set);
    // The same oracle must see the kill's folder first: Rotated is right after BeforeTheRotation
    // but wrong after BeforeTheDelete, where db had become generation 0. ASSERT stops the case if
    // that folder is itself unsound, as the second verdict would then mean little.
    ASSERT_EQ(oracle.AfterFaultyRun(AsCopies(Folder(GetParam().afterKill)), KilledRunsAge, std::nullopt),
              std::vector<std::string>{});
    ExpectVerdict(oracle.AfterCompletedRun(AsCopies(Folder(GetParam().afterNextRun)), NextRunsAge, true),
                  GetParam().problem);
}

// After BeforeTheDelete the newest five are next, db, o0, o1 and o2, so o3 and o4 both go. With a
// keep count of 5 the numbers end at 4, hence o3 under 5 is one too many.
INSTANTIATE_TEST_SUITE_P(
    States, FolderAfterTheNextRun,
    ::testing::Values(
        NextRunCase{"after a kill before the rotation", BeforeTheRotation, Rotated, ""},
        NextRunCase{"after a kill mid-rotation", HalfRotated, Rotated, ""},
        NextRunCase{"after a kill before the rename", BeforeTheRename, Rotated, ""},
        NextRunCase{"after a kill before the delete", BeforeTheDelete, "0=next 1=db 2=o0 3=o1 4=o2", ""},
        NextRunCase{"the killed run's copy left", BeforeTheRotation, "0=next 1=o0 2=o1 3=o2 4=o3 ~=?", NotTheNewest},
        NextRunCase{"an old generation set aside and left", HalfRotated, "0=next 1=o0 2=o1 3=o2 4=o3 ~4=o4",
                    NotTheNewest},
        NextRunCase{"no generation 0", BeforeTheRotation, "1=o0 2=o1 3=o2 4=o3", NotTheNewest},
        NextRunCase{"generation 0 torn", BeforeTheRotation, "0=? 1=o0 2=o1 3=o2 4=o3", NotTheNewest},
        NextRunCase{"a generation dropped to fill no gap", HalfRotated, "0=next 1=o0 2=o1 4=o2", NotTheNewest},
        NextRunCase{"the killed run's copy dropped", BeforeTheDelete, Rotated, NotTheNewest},
        NextRunCase{"a generation beyond the keep count", BeforeTheDelete, "0=next 1=db 2=o0 3=o1 4=o2 5=o3",
                    NotTheNewest}));

// The folder is the right one and only the `false` differs, so a reported failure counts even when
// the copies came out well.
TEST(FolderAfterTheNextRun, IsFaultyWhenTheRunReportedAFailure) {
    CopyOracle oracle = OracleBeforeTheRun(set);
    ExpectVerdict(oracle.AfterCompletedRun(AsCopies(Folder(Rotated)), NextRunsAge, false),
                  "the completed run reported a failure");
}

struct PhaseCase {
    const char* what;
    const char* folder;
    Phase phase;
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
    *out << c.what << ": " << c.folder;
}

class DestinationPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(DestinationPhase, TellsHowFarTheRunGotInTheFolder) {
    EXPECT_EQ(PhaseOf(Folder(GetParam().folder), set), GetParam().phase);
}

// An unfinished copy and a complete one differ just by what `~` holds, `?` or `db`. Once `~4`
// exists the phase is Rotating, even with 0 to 3 still in place, and it stays so after the rename
// until `~4` is gone.
INSTANTIATE_TEST_SUITE_P(
    States, DestinationPhase,
    ::testing::Values(PhaseCase{"untouched", "0=o0 1=o1 2=o2 3=o3 4=o4", Phase::Untouched},
                      PhaseCase{"a copy under way", "0=o0 1=o1 2=o2 3=o3 4=o4 ~=?", Phase::Copying},
                      PhaseCase{"a copy complete", "0=o0 1=o1 2=o2 3=o3 4=o4 ~=db", Phase::CopyComplete},
                      PhaseCase{"the oldest set aside", "0=o0 1=o1 2=o2 3=o3 ~4=o4 ~=db", Phase::Rotating},
                      PhaseCase{"half rotated", "0=o0 1=o1 3=o2 4=o3 ~4=o4 ~=db", Phase::Rotating},
                      PhaseCase{"renamed, the oldest still set aside", "0=db 1=o0 2=o1 3=o2 4=o3 ~4=o4",
                                Phase::Rotating},
                      PhaseCase{"complete", "0=db 1=o0 2=o1 3=o2 4=o3", Phase::Done}));

struct MomentCase {
    const char* what;
    std::vector<Phase> destinations;
    KillMoment moment;
};

void PrintTo(const MomentCase& c, std::ostream* out) {
    *out << c.what;
}

class MomentOfKill : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentOfKill, FollowsTheDestinationInProgress) {
    EXPECT_EQ(MomentOf(GetParam().destinations), GetParam().moment);
}

// A destination in progress decides the moment: {Done, Rotating, Untouched} gives DuringRotation.
// With none in progress the finished ones decide: none gives BeforeFirstCopy, one of two
// BetweenDestinations, both AfterLastCopy.
INSTANTIATE_TEST_SUITE_P(
    Phases, MomentOfKill,
    ::testing::Values(
        MomentCase{"nothing touched", {Phase::Untouched, Phase::Untouched}, KillMoment::BeforeFirstCopy},
        MomentCase{"the first copy under way", {Phase::Copying, Phase::Untouched}, KillMoment::DuringCopy},
        MomentCase{"the second copy complete", {Phase::Done, Phase::CopyComplete}, KillMoment::CopyComplete},
        MomentCase{"the second rotating", {Phase::Done, Phase::Rotating, Phase::Untouched},
                   KillMoment::DuringRotation},
        MomentCase{"one done, one to go", {Phase::Done, Phase::Untouched}, KillMoment::BetweenDestinations},
        MomentCase{"all done", {Phase::Done, Phase::Done}, KillMoment::AfterLastCopy}));

struct NameCase {
    const char* name;
    int number;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class GenerationName : public ::testing::TestWithParam<NameCase> {};

TEST_P(GenerationName, IsTheStemAndADecimalWithoutLeadingZeros) {
    EXPECT_EQ(GenerationNumber(GetParam().name, set.stem), GetParam().number);
}

// With `-01` refused, generation 1 has a single name. A bare stem has no digits, and `~4` lacks
// the stem's closing `-`, so a set-aside file is not taken for a generation.
INSTANTIATE_TEST_SUITE_P(Names, GenerationName,
                         ::testing::Values(NameCase{"Backup_of_Passwords.kdb-0", 0},
                                           NameCase{"Backup_of_Passwords.kdb-12", 12},
                                           NameCase{"Backup_of_Passwords.kdb-01", -1},
                                           NameCase{"Backup_of_Passwords.kdb-", -1},
                                           NameCase{"Backup_of_Passwords.kdb-old.quillvane-tmp", -1},
                                           NameCase{"Backup_of_Passwords.kdb~4", -1},
                                           NameCase{"Backup_of_Other.kdb-1", -1}));

}  // namespace
