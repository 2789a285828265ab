// SPDX-License-Identifier: GPL-2.0-or-later
// Every stop and every failure, in any order: the rotation of one destination
// run on a folder in memory, from every starting folder a stopped run, a
// failing run, a hand or a changed keep count can leave, through keep counts
// lowered and raised again, files another program holds and folders at the
// copies' names, judged by the copy oracle, which knows only the copies' ages
// and what a user is promised; and every call a run makes in the folder is
// made while it holds the folder's lock.  Each check prints how many
// sequences it ran.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "backup/NewGeneration.h"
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
        std::vector<Fault> faults;
        for (int call = 1; call <= CallsFrom(folder, keepCount); ++call) {
            faults.push_back({MemoryFolder::Fault::Stop, call, 0});
            faults.push_back({MemoryFolder::Fault::Throw, call, 0});
            for (DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL})
                faults.push_back({MemoryFolder::Fault::Fail, call, error});
        }
        return faults;
    }
    // Fewer: stopped at or failing at each call.
    std::vector<Fault> StopsAndFailuresFrom(const MemoryFolder& folder, int keepCount) {
        std::vector<Fault> faults;
        for (int call = 1; call <= CallsFrom(folder, keepCount); ++call) {
            faults.push_back({MemoryFolder::Fault::Stop, call, 0});
            faults.push_back({MemoryFolder::Fault::Fail, call, ERROR_ACCESS_DENIED});
        }
        return faults;
    }

private:
    int CallsFrom(const MemoryFolder& folder, int keepCount) {
        MemoryFolder trial = folder;
        int saved = age_;
        Run(trial, keepCount);
        age_ = saved;
        return trial.Calls();
    }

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

// What a starting folder holds besides the generations of `present` (their
// numbers) and its copies' age order: each generation, then the copy set
// aside from its number if there is one; a former version's set-aside copy
// dated right before generation `formerBefore` (the keep count: after the
// generations, one more: after the names above the keep count too); then
// the names above the keep count.
struct Shape {
    explicit Shape(unsigned present, int setAsideFrom = -1, int formerBefore = -1)
        : present(present), setAsideFrom(setAsideFrom), formerBefore(formerBefore) {}

    unsigned present;
    int setAsideFrom;
    int formerBefore;
    std::string temporary;
    bool above = false;
};

Start Folder(int keepCount, const Shape& shape) {
    Start start{"keep " + std::to_string(keepCount) + ", generations", {}};
    int age = 0;
    auto former = [&](int before) {
        if (shape.formerBefore != before) return;
        start.files[FormerSetAside] = CopyOfAge(age++);
        start.what += ", the former set-aside dated before " + std::to_string(before);
    };
    for (int n = 0; n < keepCount; ++n) {
        former(n);
        if (shape.present & (1u << n)) {
            start.files[Stem + std::to_string(n)] = CopyOfAge(age++);
            start.what += " " + std::to_string(n);
        }
        if (n == shape.setAsideFrom) {
            start.files[OwnRoot + std::to_string(n)] = CopyOfAge(age++);
            start.what += ", set aside from " + std::to_string(n);
        }
    }
    former(keepCount);
    if (!shape.temporary.empty()) {
        start.files[shape.temporary] = Unfinished;
        start.what += ", " + shape.temporary;
    }
    if (shape.above) {
        for (int n = keepCount; n < keepCount + 2; ++n) start.files[Stem + std::to_string(n)] = CopyOfAge(age++);
        start.what += ", two above the keep count";
    }
    former(keepCount + 1);
    return start;
}

// Every set of generations, each with nothing else, with a copy set aside
// from each number, or with the former set-aside copy dated before, between
// and after the generations; each with or without an unfinished copy and
// names above the keep count.
std::vector<Start> EveryStartingFolder(int keepCount) {
    std::vector<Shape> extras{Shape(0)};
    for (int n = 0; n < keepCount; ++n) extras.push_back(Shape(0, n));
    for (int before = 0; before <= keepCount + 1; ++before) extras.push_back(Shape(0, -1, before));
    std::vector<Start> starts;
    for (unsigned present = 0; present < (1u << keepCount); ++present)
        for (Shape shape : extras)
            for (const std::string& temporary : {std::string(), OwnRoot, FormerTemporary})
                for (bool above : {false, true}) {
                    shape.present = present;
                    shape.temporary = temporary;
                    shape.above = above;
                    starts.push_back(Folder(keepCount, shape));
                }
    return starts;
}

unsigned Full(int keepCount) { return (1u << keepCount) - 1; }

std::vector<Start> FullAndOneGap(int keepCount) {
    std::vector<Start> starts{Folder(keepCount, Shape(Full(keepCount)))};
    for (int gap = 0; gap < keepCount; ++gap) starts.push_back(Folder(keepCount, Shape(Full(keepCount) & ~(1u << gap))));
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
    std::vector<Fault> StopsAndFailures() { return runs.StopsAndFailuresFrom(folder, keepCount); }
    // A run while another program holds `name`, judged as a faulty run; then the holder lets go.
    void WhileHeld(const std::string& name, bool sharedWithEverything) {
        int hold = folder.Hold(name, sharedWithEverything);
        folder.Arm(MemoryFolder::Fault::None, 0);
        bool made = runs.Run(folder, keepCount);
        CheckLockHeld();
        Note(oracle.AfterFaultyRun(folder.Files(), runs.Age(), made));
        folder.LetGo(hold);
        Note(oracle.AfterFaultyRun(folder.Files(), runs.Age(), std::nullopt));
    }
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
    const Start start = Folder(full, Shape(Full(full)));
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

struct KeepCounts {
    int start, between, last;
};

// Lowered then raised, or raised then lowered, between 1 and 6.
std::vector<KeepCounts> TwoKeepChanges(int start) {
    std::vector<KeepCounts> changes;
    for (int between = 1; between <= 6; ++between)
        for (int last = 1; last <= 6; ++last)
            if ((between < start && last > between) || (between > start && last < between))
                changes.push_back({start, between, last});
    return changes;
}

std::string Describe(const KeepCounts& keep) {
    return "keep " + std::to_string(keep.start) + ", " + std::to_string(keep.between) + ", " +
           std::to_string(keep.last);
}

// A run at the first keep count stopped or failing at any call, one at the
// second stopped, failing or good, then a good one at the third: whatever
// the keep counts were, each copy's name keeps saying its age.
TEST(RotationSequences, KeepCountsLoweredAndRaisedAgainAroundFaultyRunsLoseNothing) {
    Verdict verdict;
    for (int keepCount = 2; keepCount <= 5; ++keepCount) {
        for (unsigned present = 1; present <= Full(keepCount); ++present) {
            const Start start = Folder(keepCount, Shape(present));
            for (const KeepCounts& keep : TwoKeepChanges(keepCount)) {
                const Sequence initial(start.files, keep.start);
                for (const Fault& first : Sequence(initial).StopsAndFailures()) {
                    Sequence afterFirst = initial;
                    afterFirst.Faulty(first);
                    afterFirst.ChangeKeepCount(keep.between);
                    std::vector<std::optional<Fault>> seconds{std::nullopt};
                    for (const Fault& second : afterFirst.StopsAndFailures()) seconds.push_back(second);
                    for (const std::optional<Fault>& second : seconds) {
                        Sequence sequence = afterFirst;
                        if (second)
                            sequence.Faulty(*second);
                        else
                            sequence.Completing();
                        sequence.ChangeKeepCount(keep.last);
                        sequence.Completing();
                        verdict.Count();
                        verdict.Add(sequence.problems, start.what + ", " + Describe(keep) + ": " + Describe(first) +
                                                           ", then " + (second ? Describe(*second) : "a good run") +
                                                           ", then a good run");
                    }
                }
            }
        }
    }
    verdict.Print("two keep count changes around faulty runs");
}

// Held by a scanner or a viewer: shared with nobody, every call on the file
// fails while the run lasts; shared with everything, a delete of it stays
// pending until the holder lets go.
TEST(RotationSequences, AFileAnotherProgramHoldsCostsNoCopyAndTheNextGoodRunMendsAll) {
    Verdict verdict;
    for (int keepCount = 1; keepCount <= 5; ++keepCount) {
        for (const Start& start : EveryStartingFolder(keepCount)) {
            if (start.files.size() > static_cast<size_t>(keepCount) + 1) continue;
            for (const auto& [name, content] : start.files) {
                for (bool shared : {false, true}) {
                    Sequence sequence(start.files, keepCount);
                    sequence.WhileHeld(name, shared);
                    sequence.Completing();
                    verdict.Count();
                    verdict.Add(sequence.problems, start.what + "; " + name + " held, shared with " +
                                                       (shared ? "everything" : "nobody") + ", then a good run");
                }
            }
        }
    }
    verdict.Print("a file held during a run, then a good run");
}

// A folder (a user's own, or a copy's name taken by one) at a generation's,
// a set-aside copy's or the temporary copy's name: the destination fails
// naming it, and nothing in the folder changes.
TEST(RotationSequences, AFolderAtACopysNameFailsTheRunNamingItAndChangesNothing) {
    long checked = 0;
    for (int keepCount = 1; keepCount <= 5; ++keepCount) {
        std::vector<std::string> names{OwnRoot, FormerTemporary, FormerSetAside};
        for (int n = 0; n <= keepCount; ++n) {
            names.push_back(Stem + std::to_string(n));
            names.push_back(OwnRoot + std::to_string(n));
        }
        for (const Start& start : FullAndOneGap(keepCount)) {
            for (const std::string& name : names) {
                MemoryFolder folder;
                FolderFiles files = start.files;
                files.erase(name);
                folder.Put(files);
                folder.PutFolder(name);
                const FolderFiles before = folder.Files();
                folder.PutFile("C:\\Data\\Passwords.kdb", CopyOfAge(-1), 1000001);
                NewGeneration generation(folder, std::string(MemoryFolder::Folder) + "\\" + Stem, keepCount);
                EXPECT_FALSE(generation.Make("C:\\Data\\Passwords.kdb")) << start.what << ", a folder at " << name;
                EXPECT_EQ(generation.FailedFile(), std::string(MemoryFolder::Folder) + "\\" + name) << start.what;
                FolderFiles after = folder.Files();
                after.erase(FolderLockName);
                EXPECT_EQ(after, before) << start.what << ", a folder at " << name << ::Describe(after);
                ++checked;
            }
        }
    }
    std::cout << "a folder at a copy's name: " << checked << " folders checked\n";
}

}  // namespace
