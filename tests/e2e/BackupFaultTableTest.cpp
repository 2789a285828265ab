// SPDX-License-Identifier: GPL-2.0-or-later
// Every file-system call of a backup run, failing in turn: a fault-free run
// logs the run's calls, then each call fails once (and then each call and
// every one after it, as when a stick is pulled out) with each of three
// errors.  After each such run every generation the user had is still there
// with its bytes, the report says what became of each copy, and good runs
// afterwards leave exactly the newest generations.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testhost/FileSystemFaults.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const char Stem[] = "Backup_of_Passwords.kdb-";
const DWORD Errors[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};

struct FaultSetup {
    const char* what;
    int keepCount;
    int generations;  // already in each destination's folder
    int destinations;
    bool readOnlyDatabase;
    bool missingFolder;  // no destination folder yet; the user lets the run create it
};

void PrintTo(const FaultSetup& s, std::ostream* out) {
    *out << s.what;
}

// The contents, newest first, that a folder should hold as generations 0, 1, ...
FolderContent NewestGenerations(const std::vector<std::string>& newestFirst, int keepCount) {
    FolderContent folder;
    for (int n = 0; n < keepCount && n < static_cast<int>(newestFirst.size()); ++n)
        folder[Stem + std::to_string(n)] = newestFirst[n];
    return folder;
}

bool IsGenerationName(const std::string& name) {
    return name.rfind(Stem, 0) == 0 && name.size() > sizeof Stem - 1 && isdigit(static_cast<unsigned char>(name.back()));
}

FolderContent GenerationsIn(const FolderContent& folder) {
    FolderContent generations;
    for (const auto& [name, content] : folder)
        if (IsGenerationName(name)) generations[name] = content;
    return generations;
}

class BackupFaultTable : public BackupWithFaults, public ::testing::WithParamInterface<FaultSetup> {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithFaults(GetParam().keepCount, GetParam().destinations));
    }

    // Each destination as the setup has it, before any run of this round.
    void Prepare() {
        const FaultSetup& s = GetParam();
        history.assign(s.destinations, {});
        for (int d = 0; d < s.destinations; ++d) {
            RemoveTree(Destination(d));
            if (s.missingFolder) continue;
            WriteGenerations(Copies(d), Stem, s.generations);
            for (int n = 0; n < s.generations; ++n)
                history[d].push_back(ReadFile(Copies(d) + "\\" + Stem + std::to_string(n)));
        }
    }

    // One run on demand of a new version of the database, with whatever faults are armed.
    void Run(const std::string& version) {
        SetFileAttributesA(databasePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteFile(databasePath, version);
        if (GetParam().readOnlyDatabase) SetFileAttributesA(databasePath.c_str(), FILE_ATTRIBUTE_READONLY);
        ClearEvents();
        faults->ClearCalls();
        BackUpNow();
        faults->Heal();
    }

    bool Reported(const std::string& event) const {
        return std::count(Events().begin(), Events().end(), event) == 1;
    }

    // Once, the copy-failed box naming a file of the destination's folder (the
    // one that failed), or the box of a folder another backup held, naming it.
    bool ReportedFailureIn(const std::string& folder) const {
        std::string box = ErrorBoxEvent(CopyFailedText(folder + "\\", ERROR_SUCCESS));
        std::string head = box.substr(0, box.find(folder) + folder.size() + 1);
        std::string held = ErrorBoxEvent(FolderHeldText(folder, ERROR_SHARING_VIOLATION, folder + "\\~qvlock.tmp"));
        return std::count_if(Events().begin(), Events().end(), [&](const std::string& event) {
                   return event.rfind(head, 0) == 0 || event == held;
               }) == 1;
    }

    // The report of the last run, destination by destination: whether each
    // copy was made.  Checks that each is reported once, either way, and that
    // the result matches.
    std::vector<bool> JudgeReport() {
        std::vector<bool> made;
        int errorBoxes = 0;
        for (const std::string& event : Events())
            if (event.rfind(ErrorBoxEvent(""), 0) == 0) ++errorBoxes;
        for (int d = 0; d < GetParam().destinations; ++d) {
            bool backedUp = Reported(StatusEvent(BackedUpText(d)));
            bool failed = ReportedFailureIn(Copies(d));
            EXPECT_NE(backedUp, failed) << "destination " << d << " reported " << (backedUp ? "both ways" : "neither way");
            made.push_back(backedUp && !failed);
        }
        bool allMade = std::all_of(made.begin(), made.end(), [](bool m) { return m; });
        EXPECT_EQ(errorBoxes, std::count(made.begin(), made.end(), false)) << "an error box of no failed copy";
        std::string result = BuiltIn(allMade ? 40014 : 40013);
        EXPECT_TRUE(Reported(StatusEvent(result))) << "the result is not " << result;
        EXPECT_EQ(Events().back(), WarningBoxEvent(result));
        return made;
    }

    // After a faulty run: a copy reported made is generation 0 with the
    // older ones moved up; otherwise every generation is where it was, or
    // (when the faults went on) at least still in the folder with its bytes.
    void JudgeFaultyRun(const std::string& version, bool faultsWentOn) {
        std::vector<bool> made = JudgeReport();
        for (int d = 0; d < GetParam().destinations; ++d) {
            SCOPED_TRACE("destination " + std::to_string(d));
            FolderContent folder = ReadFolder(Copies(d));
            if (made[d]) {
                history[d].insert(history[d].begin(), version);
                EXPECT_EQ(GenerationsIn(folder), NewestGenerations(history[d], GetParam().keepCount));
            } else if (!faultsWentOn) {
                EXPECT_EQ(GenerationsIn(folder), NewestGenerations(history[d], GetParam().keepCount));
            } else {
                for (const std::string& kept : history[d])
                    EXPECT_TRUE(std::any_of(folder.begin(), folder.end(), [&](const auto& f) { return f.second == kept; }))
                        << "lost: " << kept;
            }
        }
    }

    // A good run leaves exactly the newest generations, and nothing else.
    void RunAndJudgeGood(const std::string& version) {
        Run(version);
        std::vector<bool> made = JudgeReport();
        for (int d = 0; d < GetParam().destinations; ++d) {
            SCOPED_TRACE("good run, destination " + std::to_string(d));
            EXPECT_TRUE(made[d]);
            history[d].insert(history[d].begin(), version);
            EXPECT_EQ(ReadFolder(Copies(d)), NewestGenerations(history[d], GetParam().keepCount));
        }
    }

    // The calls of a fault-free run of the setup.
    std::vector<std::string> CallsOfAGoodRun() {
        Prepare();
        RunAndJudgeGood("the counted version");
        return faults->Calls();
    }

    // For each call of a good run and each error: one run with the faults
    // that `arm` sets for that call, then good runs.
    template <class Arm>
    void FailEachCall(Arm arm, bool faultsGoOn, int goodRunsAfter) {
        std::vector<std::string> calls = CallsOfAGoodRun();
        ASSERT_FALSE(calls.empty());
        for (size_t n = 1; n <= calls.size(); ++n) {
            for (DWORD error : Errors) {
                SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls.size()) + ", " +
                             calls[n - 1] + ", failing with " + ErrorName(error));
                Prepare();
                arm(static_cast<int>(n), error);
                Run("the version of the faulty run");
                JudgeFaultyRun("the version of the faulty run", faultsGoOn);
                for (int good = 1; good <= goodRunsAfter; ++good) RunAndJudgeGood("good version " + std::to_string(good));
                if (HasFailure()) return;
            }
        }
    }

    // Per destination, the contents it should keep, newest first.
    std::vector<std::vector<std::string>> history;
};

TEST_P(BackupFaultTable, EachCallFailingOnceLosesNothingAndIsReportedAsItEnded) {
    FailEachCall([this](int n, DWORD error) { faults->FailCall(n, error); }, false, 1);
}

TEST_P(BackupFaultTable, EveryCallFromEachOnFailingLosesNothingAndGoodRunsAfterwardsRecover) {
    FailEachCall([this](int n, DWORD error) { faults->FailFromCall(n, error); }, true, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, BackupFaultTable,
    ::testing::Values(FaultSetup{"keep 3 with three generations", 3, 3, 1, false, false},
                      FaultSetup{"keep 3 with one generation", 3, 1, 1, false, false},
                      FaultSetup{"keep 1", 1, 1, 1, false, false},
                      FaultSetup{"two destinations", 3, 3, 2, false, false},
                      FaultSetup{"read-only database", 3, 3, 1, true, false},
                      FaultSetup{"missing folder the user lets create", 3, 0, 1, false, true}));

}  // namespace
