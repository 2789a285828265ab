// The rules of the crash-consistency check on folders made up by hand: each
// state a killed run can leave behind, and each way it could have gone wrong.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/crash/GenerationCheck.h"

namespace {

const GenerationSet set{"Backup_of_Passwords.kdb-", 5};

// "0=o0 1=o1 new=db old=o4 x=?": a number names that generation, any other
// word the stem followed by it; "db" is the database, "oN" old generation N,
// "?" anything else (an unfinished or foreign copy).
FolderState Folder(const std::string& description) {
    FolderState folder;
    std::istringstream words(description);
    for (std::string word; words >> word;) {
        size_t equals = word.find('=');
        std::string what = word.substr(equals + 1);
        Held held = what == "db" ? Held::TheDatabase()
                    : what[0] == 'o' ? Held::Old(std::stoi(what.substr(1)))
                                     : Held::Garbage();
        folder[set.stem + word.substr(0, equals)] = held;
    }
    return folder;
}

struct StateCase {
    const char* what;
    const char* folder;
    std::vector<std::string> faults;
};

void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.what << ": " << c.folder;
}

std::string Name(const std::string& suffix) {
    return set.stem + suffix;
}

class FolderAfterKill : public ::testing::TestWithParam<StateCase> {};

TEST_P(FolderAfterKill, KeepsEveryGenerationButTheOldestUnderItsNumberOrOneHigher) {
    EXPECT_EQ(FaultsAfterKill(Folder(GetParam().folder), set), GetParam().faults);
}

INSTANTIATE_TEST_SUITE_P(
    States, FolderAfterKill,
    ::testing::Values(
        StateCase{"untouched", "0=o0 1=o1 2=o2 3=o3 4=o4", {}},
        StateCase{"a copy under way", "0=o0 1=o1 2=o2 3=o3 4=o4 new=?", {}},
        StateCase{"the oldest set aside", "0=o0 1=o1 2=o2 3=o3 old=o4 new=db", {}},
        StateCase{"half rotated, a gap in the middle", "0=o0 1=o1 3=o2 4=o3 old=o4 new=db", {}},
        StateCase{"rotated, not yet renamed", "1=o0 2=o1 3=o2 4=o3 new=db", {}},
        StateCase{"the oldest deleted", "0=o0 1=o1 2=o2 3=o3", {}},
        StateCase{"complete", "0=db 1=o0 2=o1 3=o2 4=o3", {}},
        StateCase{"generation 0 cut off mid-copy",
                  "0=? 1=o0 2=o1 3=o2 4=o3",
                  {Name("0") + " holds neither the database nor an old generation, which does not belong there"}},
        StateCase{"generation 0 cut off in place, nothing rotated",
                  "0=? 1=o1 2=o2 3=o3 4=o4",
                  {"old generation 0 is lost: neither " + Name("0") + " nor " + Name("1") + " holds it",
                   Name("0") + " holds neither the database nor an old generation, which does not belong there"}},
        StateCase{"a generation gone", "0=o0 1=o1 3=o3 4=o4",
                  {"old generation 2 is lost: neither " + Name("2") + " nor " + Name("3") + " holds it"}},
        StateCase{"a generation moved up by two",
                  "1=o1 2=o0 3=o2 4=o3",
                  {"old generation 0 is lost: neither " + Name("0") + " nor " + Name("1") + " holds it",
                   Name("2") + " holds old generation 0, which does not belong there"}},
        StateCase{"a generation moved down", "0=o1 1=o1 2=o2 3=o3 4=o4",
                  {"old generation 0 is lost: neither " + Name("0") + " nor " + Name("1") + " holds it",
                   Name("0") + " holds old generation 1, which does not belong there"}},
        StateCase{"the database under an older number", "0=o0 1=db 2=o1 3=o2 4=o3",
                  {Name("1") + " holds a complete copy of the database, which does not belong there"}},
        StateCase{"a generation beyond the keep count", "1=o0 2=o1 3=o2 4=o3 5=o4",
                  {Name("5") + " appeared beyond the keep count of 5"}}));

struct RecoveryCase {
    const char* what;
    const char* afterKill;
    const char* folder;
    std::vector<std::string> faults;
};

void PrintTo(const RecoveryCase& c, std::ostream* out) {
    *out << c.what << ": " << c.afterKill << " -> " << c.folder;
}

// Where kills land: before the rotation, half-way through it, before the
// rename, before the set-aside copy was deleted, after the run.
const char BeforeTheRotation[] = "0=o0 1=o1 2=o2 3=o3 4=o4 new=?";
const char HalfRotated[] = "0=o0 1=o1 3=o2 4=o3 old=o4 new=db";
const char BeforeTheRename[] = "1=o0 2=o1 3=o2 4=o3 old=o4 new=db";
const char BeforeTheDelete[] = "0=db 1=o0 2=o1 3=o2 4=o3 old=o4";
const char AfterTheRun[] = "0=db 1=o0 2=o1 3=o2 4=o3";

class FolderAfterRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(FolderAfterRecovery, HoldsTheDatabaseAndThenExactlyTheNewestCopiesInAgeOrder) {
    EXPECT_EQ(FaultsAfterRecovery(Folder(GetParam().afterKill), Folder(GetParam().folder), set), GetParam().faults);
}

INSTANTIATE_TEST_SUITE_P(
    States, FolderAfterRecovery,
    ::testing::Values(
        RecoveryCase{"after a kill before the rotation", BeforeTheRotation, "0=db 1=o0 2=o1 3=o2 4=o3", {}},
        RecoveryCase{"after a kill mid-rotation", HalfRotated, "0=db 1=o0 2=o1 3=o2 4=o3", {}},
        RecoveryCase{"after a kill before the rename", BeforeTheRename, "0=db 1=o0 2=o1 3=o2 4=o3", {}},
        RecoveryCase{"after a kill before the delete", BeforeTheDelete, "0=db 1=db 2=o0 3=o1 4=o2", {}},
        RecoveryCase{"after a killed run that had finished", AfterTheRun, "0=db 1=db 2=o0 3=o1 4=o2", {}},
        RecoveryCase{"the killed run's copy left", BeforeTheRotation, "0=db 1=o0 2=o1 3=o2 4=o3 new=db",
                     {Name("new") + " is left beside the generations"}},
        RecoveryCase{"an old generation set aside and left", HalfRotated, "0=db 1=o0 2=o1 3=o2 4=o3 old=o4",
                     {Name("old") + " is left beside the generations"}},
        RecoveryCase{"no generation 0", BeforeTheRotation, "1=o0 2=o1 3=o2 4=o3",
                     {Name("0") + " is missing: it should hold a complete copy of the database"}},
        RecoveryCase{"generation 0 cut off", BeforeTheRotation, "0=? 1=o0 2=o1 3=o2 4=o3",
                     {Name("0") + " holds neither the database nor an old generation instead of a complete copy of "
                                  "the database"}},
        RecoveryCase{"a generation dropped to fill no gap", HalfRotated, "0=db 1=o0 2=o1 4=o2",
                     {Name("3") + " is missing: it should hold old generation 2",
                      Name("4") + " holds old generation 2 instead of old generation 3"}},
        RecoveryCase{"the killed run's copy dropped", BeforeTheDelete, "0=db 1=o0 2=o1 3=o2 4=o3",
                     {Name("1") + " holds old generation 0 instead of a complete copy of the database",
                      Name("2") + " holds old generation 1 instead of old generation 0",
                      Name("3") + " holds old generation 2 instead of old generation 1",
                      Name("4") + " holds old generation 3 instead of old generation 2"}},
        RecoveryCase{"a generation beyond the keep count", AfterTheRun, "0=db 1=db 2=o0 3=o1 4=o2 5=o3",
                     {Name("5") + " holds old generation 3, which is not among the newest copies"}}));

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

INSTANTIATE_TEST_SUITE_P(
    States, DestinationPhase,
    ::testing::Values(PhaseCase{"untouched", "0=o0 1=o1 2=o2 3=o3 4=o4", Phase::Untouched},
                      PhaseCase{"a copy under way", "0=o0 1=o1 2=o2 3=o3 4=o4 new=?", Phase::Copying},
                      PhaseCase{"a copy complete", "0=o0 1=o1 2=o2 3=o3 4=o4 new=db", Phase::CopyComplete},
                      PhaseCase{"the oldest set aside", "0=o0 1=o1 2=o2 3=o3 old=o4 new=db", Phase::Rotating},
                      PhaseCase{"half rotated", "0=o0 1=o1 3=o2 4=o3 old=o4 new=db", Phase::Rotating},
                      PhaseCase{"renamed, the oldest still set aside", "0=db 1=o0 2=o1 3=o2 4=o3 old=o4",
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

INSTANTIATE_TEST_SUITE_P(Names, GenerationName,
                         ::testing::Values(NameCase{"Backup_of_Passwords.kdb-0", 0},
                                           NameCase{"Backup_of_Passwords.kdb-12", 12},
                                           NameCase{"Backup_of_Passwords.kdb-01", -1},
                                           NameCase{"Backup_of_Passwords.kdb-", -1},
                                           NameCase{"Backup_of_Passwords.kdb-new.tmp", -1},
                                           NameCase{"Backup_of_Other.kdb-1", -1}));

}  // namespace
