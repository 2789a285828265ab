// Every stop and every failure, in any order: the rotation of one destination
// run on a folder in memory, from every starting folder a stopped run, a
// failing run, a hand or a changed keep count can leave, judged by the copy
// oracle, which knows only the copies' ages and what a user is promised; and
// every call a run makes in the folder is made while it holds the folder's lock.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/oracle/CopyOracle.h"
#include "tests/unit/MemoryFolder.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";
// The run's own names and the former version's, for starting folders only.
const std::string OwnRoot = "Backup_of_Passwords.kdb~";
const std::string FormerSetAside = Stem + "old.quillvane-tmp";
const std::string FormerTemporary = Stem + "new.quillvane-tmp";
const std::string Unfinished = "an unfinished copy";

struct Fault {
    MemoryFolder::Fault kind;
    int call;
    DWORD error;
};

std::string Describe(const Fault& fault) {
    switch (fault.kind) {
        case MemoryFolder::Fault::Stop: return "stopped at call " + std::to_string(fault.call);
        case MemoryFolder::Fault::Throw: return "an exception at call " + std::to_string(fault.call);
        case MemoryFolder::Fault::Fail: return "call " + std::to_string(fault.call) + " failing with error " + std::to_string(fault.error);
        default: return "nothing failing";
    }
}

// One destination's backup run; a new copy gets a lower age than every copy before it.
class Runs {
public:
    bool Run(MemoryFolder& folder, int keepCount, Fault fault = {MemoryFolder::Fault::None, 0, 0}) {
        folder.Arm(fault.kind, fault.call, fault.error);
        return BackUpInto(folder, keepCount, --age_);
    }
    int Age() const { return age_; }

    // Every faulty run there is from this folder: stopped at, failing at, or
    // throwing from each call that a run from it makes.
    std::vector<Fault> FaultsFrom(const MemoryFolder& folder, int keepCount) {
        MemoryFolder trial = folder;
        int saved = age_;
        Run(trial, keepCount);
        age_ = saved;
        std::vector<Fault> faults;
        for (int call = 1; call <= trial.Calls(); ++call) {
            faults.push_back({MemoryFolder::Fault::Stop, call, 0});
            faults.push_back({MemoryFolder::Fault::Throw, call, 0});
            for (DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL})
                faults.push_back({MemoryFolder::Fault::Fail, call, error});
        }
        return faults;
    }

private:
    int age_ = 0;
};

// Records the oracle's problems with what led to them; keeps the first few.
class Verdict {
public:
    void Add(const std::vector<std::string>& problems, const std::string& sequence) {
        if (problems.empty()) return;
        ++failed_;
        if (reports_.size() >= 5) return;
        std::string report = sequence + ":";
        for (const std::string& problem : problems) report += "\n" + problem;
        reports_.push_back(report);
    }
    void Count() { ++checked_; }
    void Print(const char* what) const {
        std::cout << what << ": " << checked_ << " sequences checked, " << failed_ << " lost or misplaced a copy\n";
        for (const std::string& report : reports_) ADD_FAILURE() << report;
        EXPECT_EQ(failed_, 0);
    }

private:
    long checked_ = 0;
    long failed_ = 0;
    std::vector<std::string> reports_;
};

struct Start {
    std::string what;
    FolderFiles files;
};

// The folder with the generations of `present` (their numbers), the copies
// in age order: each generation, then the copy set aside from its number if
// there is one, then a former version's set-aside copy, then the names above
// the keep count.
Start Folder(int keepCount, unsigned present, int setAsideFrom, bool formerSetAside, const std::string& temporary,
             bool above) {
    Start start{"keep " + std::to_string(keepCount) + ", generations", {}};
    int age = 0;
    for (int n = 0; n < keepCount; ++n) {
        if (present & (1u << n)) {
            start.files[Stem + std::to_string(n)] = CopyOfAge(age++);
            start.what += " " + std::to_string(n);
        }
        if (n == setAsideFrom) {
            start.files[OwnRoot + std::to_string(n)] = CopyOfAge(age++);
            start.what += ", set aside from " + std::to_string(n);
        }
    }
    if (formerSetAside) {
        start.files[FormerSetAside] = CopyOfAge(age++);
        start.what += ", the former set-aside";
    }
    if (!temporary.empty()) {
        start.files[temporary] = Unfinished;
        start.what += ", " + temporary;
    }
    if (above) {
        for (int n = keepCount; n < keepCount + 2; ++n) start.files[Stem + std::to_string(n)] = CopyOfAge(age++);
        start.what += ", two above the keep count";
    }
    return start;
}

std::vector<Start> EveryStartingFolder(int keepCount) {
    std::vector<Start> starts;
    for (unsigned present = 0; present < (1u << keepCount); ++present)
        for (int setAside = -2; setAside < keepCount; ++setAside)
            for (const std::string& temporary : {std::string(), OwnRoot, FormerTemporary})
                for (bool above : {false, true})
                    starts.push_back(Folder(keepCount, present, setAside, setAside == -2 ? false : setAside == -1,
                                            temporary, above));
    return starts;
}

unsigned Full(int keepCount) { return (1u << keepCount) - 1; }

std::vector<Start> FullAndOneGap(int keepCount) {
    std::vector<Start> starts{Folder(keepCount, Full(keepCount), -2, false, "", false)};
    for (int gap = 0; gap < keepCount; ++gap)
        starts.push_back(Folder(keepCount, Full(keepCount) & ~(1u << gap), -2, false, "", false));
    return starts;
}

// One sequence of runs on one folder, with the oracle's verdict so far.
struct Sequence {
    Sequence(const FolderFiles& start, int keepCount) : oracle(Stem, keepCount, start), keepCount(keepCount) {
        folder.Put(start);
    }

    void Faulty(const Fault& fault) {
        bool made = runs.Run(folder, keepCount, fault);
        CheckLockHeld();
        std::optional<bool> reported;
        if (fault.kind != MemoryFolder::Fault::Stop) reported = made;
        Note(oracle.AfterFaultyRun(folder.Files(), runs.Age(), reported));
    }
    void Completing() {
        bool made = runs.Run(folder, keepCount);
        CheckLockHeld();
        Note(oracle.AfterCompletedRun(folder.Files(), runs.Age(), made));
    }
    void ChangeKeepCount(int keep) {
        keepCount = keep;
        oracle.ChangeKeepCount(keep, folder.Files());
    }
    void CheckLockHeld() {
        if (folder.CallsWithoutALock() > 0)
            problems.push_back(std::to_string(folder.CallsWithoutALock()) + " calls in the folder without its lock");
    }
    std::vector<Fault> Faults() { return runs.FaultsFrom(folder, keepCount); }
    void Note(const std::vector<std::string>& more) { problems.insert(problems.end(), more.begin(), more.end()); }

    MemoryFolder folder;
    CopyOracle oracle;
    int keepCount;
    Runs runs;
    std::vector<std::string> problems;
};

TEST(RotationSequences, EveryFaultyRunFromEveryStartingFolderLosesNothingTheNextGoodRunKeeps) {
    Verdict verdict;
    for (int keepCount = 1; keepCount <= 6; ++keepCount) {
        for (const Start& start : EveryStartingFolder(keepCount)) {
            const Sequence initial(start.files, keepCount);
            for (const Fault& fault : Sequence(initial).Faults()) {
                Sequence sequence = initial;
                sequence.Faulty(fault);
                sequence.Completing();
                verdict.Count();
                verdict.Add(sequence.problems, start.what + "; " + Describe(fault) + ", then a good run");
            }
        }
    }
    verdict.Print("one faulty run, then a good one");
}

// The last run fails where the most is to be undone: its rename into generation 0.
Fault FailingRename(Sequence& sequence) {
    int calls = sequence.Faults().back().call;
    return {MemoryFolder::Fault::Fail, sequence.keepCount == 1 ? calls : calls - 1, ERROR_ACCESS_DENIED};
}

TEST(RotationSequences, EveryPairOfFaultyRunsLosesNothingTheGoodAndTheFailingRunAfterThemKeep) {
    Verdict verdict;
    for (int keepCount = 1; keepCount <= 5; ++keepCount) {
        for (const Start& start : FullAndOneGap(keepCount)) {
            const Sequence initial(start.files, keepCount);
            for (const Fault& first : Sequence(initial).Faults()) {
                Sequence afterFirst = initial;
                afterFirst.Faulty(first);
                for (const Fault& second : afterFirst.Faults()) {
                    Sequence sequence = afterFirst;
                    sequence.Faulty(second);
                    sequence.Completing();
                    sequence.Faulty(FailingRename(sequence));
                    verdict.Count();
                    verdict.Add(sequence.problems, start.what + "; " + Describe(first) + ", " + Describe(second) +
                                                       ", a good run and a failing one");
                }
            }
        }
    }
    verdict.Print("two faulty runs, a good one and a failing one");
}

TEST(RotationSequences, AKeepCountChangedBetweenAFaultyAndAGoodRunLosesNothing) {
    Verdict verdict;
    const int full = 5;
    const Start start = Folder(full, Full(full), -2, false, "", false);
    for (int faultyKeep = 1; faultyKeep <= full; ++faultyKeep) {
        for (int goodKeep = 1; goodKeep <= full; ++goodKeep) {
            if (goodKeep == faultyKeep) continue;
            Sequence initial(start.files, full);
            initial.ChangeKeepCount(faultyKeep);
            for (const Fault& fault : Sequence(initial).Faults()) {
                Sequence sequence = initial;
                sequence.Faulty(fault);
                sequence.ChangeKeepCount(goodKeep);
                sequence.Completing();
                verdict.Count();
                verdict.Add(sequence.problems, "a full keep-5 folder, keep " + std::to_string(faultyKeep) + ": " +
                                                   Describe(fault) + ", then keep " + std::to_string(goodKeep) +
                                                   " and a good run");
            }
        }
    }
    verdict.Print("keep count changed between a faulty and a good run");
}

}  // namespace
