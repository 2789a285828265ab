// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted host killed at random moments while it backs a 50 MiB database
// up into three destinations with keep count 5, each destination judged by
// the copy oracle: after each kill, as after a stopped run, every copy the
// next good run should keep is still there byte for byte under some name, and
// no generation name holds a torn copy; the database then changes and the
// next run finishes normally and leaves exactly its copy as generation 0 and
// then the newest copies the kill left, in age order, with no gap and nothing
// beside them.  The seed and the number of kills are printed and can be set
// (QV_CRASH_SEED, QV_CRASH_KILLS), so every failure can be run again;
// QV_CRASH_DIR picks the folder (a tmpfs, say) instead of the temporary one.
//
// This program is the killer: it starts the host itself and ends it with
// TerminateProcess, the hard end a crash or the task manager gives a Windows
// process, in which none of the host's code runs any more.  Being on the
// Windows side, it times each kill from the run's own progress (the host's
// status lines and the files in the destinations) instead of from a Unix
// process that merely launched Wine, and the one wineserver it shares with
// the host cleans up after every killed process, so each start is clean
// without restarting Wine under other tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/crash/GenerationCheck.h"
#include "testhost/HostProcess.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

constexpr int DestinationCount = 3;
constexpr int KeepCount = 5;
constexpr size_t DatabaseSize = 50u << 20;
constexpr size_t GenerationSize = 64u << 10;
constexpr size_t HeadSize = 4096;
constexpr unsigned long DefaultSeed = 5150;
constexpr unsigned long DefaultKills = 50;
constexpr int CalibrationRuns = 3;
// Only a guard against a hang: a whole run takes about a second.
constexpr DWORD RunTimeoutMs = 120000;

const char DatabaseName[] = "Passwords.kdb";
// The default save prefix puts the copies into SavedDBs under these names.
const GenerationSet generations{"Backup_of_Passwords.kdb-", KeepCount};

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    std::optional<std::string> value = EnvironmentValue(name);
    return value && !value->empty() ? std::stoul(*value) : fallback;
}

std::string StatusLine(const std::string& text) {
    return "  status: " + text;
}

std::string StartLine() {
    return StatusLine(BuiltIn(40016));
}

std::string SuccessLine() {
    return StatusLine(BuiltIn(40014));
}

std::string BackedUpLine(int destination) {
    std::string text = BuiltIn(40018);
    return StatusLine(text.replace(text.find("%d"), 2, std::to_string(destination)));
}

std::string RandomBytes(unsigned long seed, size_t size) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; at += 4) {
        uint32_t word = random();
        memcpy(&bytes[at], &word, std::min<size_t>(4, size - at));
    }
    return bytes;
}

void WaitUntil(double moment) {
    while (Now() < moment) {
    }
}

// How long a run takes from its first status text to its last, and how long
// from the moment a destination's oldest generation leaves its name to the
// moment the new copy bears the name of generation 0: the time of the
// rotation and the rename.
struct Calibration {
    double runDuration;
    double rotationDuration;
};

// Where a kill is aimed: a delay after the start of the run, or a delay
// after one destination's rotation began, so that the rotation and the
// rename, which a draw over the whole run would seldom hit (and on Windows
// itself hardly ever), get kills of their own.
struct KillAim {
    int destination;  // -1: from the start of the run
    double delay;     // seconds
};

std::string Describe(const KillAim& aim) {
    char text[96];
    if (aim.destination < 0)
        snprintf(text, sizeof text, "%.1f ms after the start", aim.delay * 1e3);
    else
        snprintf(text, sizeof text, "%.3f ms after destination #%d's rotation began", aim.delay * 1e3,
                 aim.destination);
    return text;
}

// Half the kills spread over the whole run and a little beyond its end, half
// over the rotation and rename and a little beyond, alternately.
std::vector<KillAim> AimKills(unsigned long seed, unsigned long kills, const Calibration& calibration) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> overTheRun(0, 1.15 * calibration.runDuration);
    std::uniform_real_distribution<double> overTheRotation(0, 1.5 * calibration.rotationDuration);
    std::uniform_int_distribution<int> destination(0, DestinationCount - 1);
    std::vector<KillAim> aims;
    for (unsigned long kill = 0; kill < kills; ++kill) {
        if (kill % 2 == 0) {
            aims.push_back({-1, overTheRun(random)});
        } else {
            int chosen = destination(random);
            aims.push_back({chosen, overTheRotation(random)});
        }
    }
    return aims;
}

std::string Describe(const FolderState& folder) {
    std::string text;
    for (const auto& [name, held] : folder) text += "    " + name + ": " + Describe(held) + "\n";
    return text;
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults) text += "    " + fault + "\n";
    return text;
}

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        seed_ = EnvironmentNumber("QV_CRASH_SEED", DefaultSeed);
        kills_ = EnvironmentNumber("QV_CRASH_KILLS", DefaultKills);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::string parent = EnvironmentValue("QV_CRASH_DIR").value_or(temp);
        if (parent.empty() || parent.back() != '\\') parent += '\\';
        work_ = parent + "qv-crash";
        RemoveTree(work_);
        MakeDirectory(work_);
        database_ = RandomBytes(seed_, DatabaseSize);
        nextHead_ = database_.substr(0, HeadSize);
        for (char& byte : nextHead_) byte = static_cast<char>(~byte);
        WriteFile(InWork(DatabaseName), database_);
        for (int d = 0; d < DestinationCount; ++d) MakeDirectory(Destination(d));
    }

    void TearDown() override { RemoveTree(work_); }

    std::string InWork(const std::string& name) const { return work_ + "\\" + name; }
    std::string Destination(int d) const { return InWork("Destination" + std::to_string(d + 1)); }
    std::string Copies(int d) const { return Destination(d) + "\\SavedDBs"; }

    std::vector<std::string> HostArguments() const {
        std::vector<std::string> arguments{"--settings", InWork("host.ini")};
        for (int d = 0; d < DestinationCount; ++d) arguments.push_back("-quillvane.dest:" + Destination(d));
        arguments.push_back("-quillvane.cnt:" + std::to_string(KeepCount));
        arguments.insert(arguments.end(), {"open", InWork(DatabaseName), "save"});
        return arguments;
    }

    // Each generation's content names its destination and its number.
    std::string OldContent(int d, int generation) const {
        std::string line = "Destination " + std::to_string(d + 1) + ", generation " + std::to_string(generation) +
                           " of " + DatabaseName + "\r\n";
        std::string content;
        while (content.size() < GenerationSize) content += line;
        content.resize(GenerationSize);
        return content;
    }

    void PrepareGenerations() const {
        for (int d = 0; d < DestinationCount; ++d) {
            RemoveTree(Copies(d));
            MakeDirectory(Copies(d));
            for (int n = 0; n < KeepCount; ++n)
                WriteFile(Copies(d) + "\\" + generations.stem + std::to_string(n), OldContent(d, n));
        }
    }

    // The database as the killed run or as the next run backs it up: the
    // next run's differs in its first bytes.
    void WriteDatabase(bool forTheNextRun) const {
        FILE* file = fopen(InWork(DatabaseName).c_str(), "r+b");
        ASSERT_NE(file, nullptr) << "the database cannot be opened";
        const std::string& head = forTheNextRun ? nextHead_ : database_;
        size_t written = fwrite(head.data(), 1, nextHead_.size(), file);
        EXPECT_EQ(fclose(file), 0);
        ASSERT_EQ(written, nextHead_.size());
    }

    Held Recognise(int d, const std::string& path, size_t size) const {
        if (size != DatabaseSize && size != GenerationSize) return Held::Garbage();
        std::string content = ReadFile(path);
        if (content == database_) return Held::KilledRuns();
        if (content.size() == DatabaseSize && content.compare(0, nextHead_.size(), nextHead_) == 0 &&
            content.compare(nextHead_.size(), std::string::npos, database_, nextHead_.size(), std::string::npos) == 0)
            return Held::NextRuns();
        for (int n = 0; n < KeepCount; ++n)
            if (content == OldContent(d, n)) return Held::Old(n);
        return Held::Garbage();
    }

    FolderState StateOf(int d) const {
        FolderState folder;
        ForEachFile(d, [&](const WIN32_FIND_DATAA& found) {
            bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            folder[found.cFileName] = isFolder ? Held::Garbage()
                                               : Recognise(d, Copies(d) + "\\" + found.cFileName, found.nFileSizeLow);
        });
        return folder;
    }

    template <class Visit>
    void ForEachFile(int d, Visit visit) const {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((Copies(d) + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) visit(found);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    std::string GenerationPath(int d, int generation) const {
        return Copies(d) + "\\" + generations.stem + std::to_string(generation);
    }

    // The moment `seen` first holds for destination d, or a negative value
    // when the run was done with d (or had ended) before it was seen.
    template <class Condition>
    double MomentSeen(const HostProcess& host, int d, Condition seen) const {
        for (;;) {
            if (seen()) return Now();
            if (host.ArrivalOf(BackedUpLine(d)) >= 0 || host.Ended()) return -1;
        }
    }

    // Every rotation begins by setting the oldest generation aside.  Its name
    // is free only until the next rename fills it, which a poll on a busy
    // machine can miss; the set-aside copy stays until the new generation 0
    // is in place.
    double MomentRotationBegins(const HostProcess& host, int d) const {
        std::string oldest = GenerationPath(d, KeepCount - 1);
        std::string root = generations.stem.substr(0, generations.stem.size() - 1);
        std::string setAside = Copies(d) + "\\" + root + "~" + std::to_string(KeepCount - 1);
        return MomentSeen(host, d, [&] { return !FileExists(oldest) || FileExists(setAside); });
    }

    double MomentNewGenerationZero(const HostProcess& host, int d) const {
        std::string newest = GenerationPath(d, 0);
        return MomentSeen(host, d, [&] {
            WIN32_FILE_ATTRIBUTE_DATA data;
            return GetFileAttributesExA(newest.c_str(), GetFileExInfoStandard, &data) &&
                   data.nFileSizeLow == DatabaseSize;
        });
    }

    // A run from the prepared generations to its end, which must be normal.
    void RunToTheEnd(const std::string& what, HostProcess& host) const {
        ASSERT_TRUE(host.Started()) << what << ": QuillvaneHost.exe did not start";
        ASSERT_TRUE(host.WaitForExit(RunTimeoutMs)) << what << ": the host did not end\n" << host.Output();
        EXPECT_EQ(host.ExitCode(), 0u) << what << "\n" << host.Output();
        EXPECT_GE(host.ArrivalOf(SuccessLine()), 0) << what << "\n" << host.Output();
    }

    void Calibrate(Calibration& calibration) {
        std::vector<double> durations;
        calibration.rotationDuration = 0;
        for (int run = 0; run < CalibrationRuns; ++run) {
            PrepareGenerations();
            HostProcess host(HostArguments());
            ASSERT_TRUE(host.WaitForLine(StartLine(), RunTimeoutMs)) << "the run did not start\n" << host.Output();
            for (int d = 0; d < DestinationCount; ++d) {
                double begins = MomentRotationBegins(host, d);
                double ends = MomentNewGenerationZero(host, d);
                if (begins >= 0 && ends >= begins)
                    calibration.rotationDuration = std::max(calibration.rotationDuration, ends - begins);
            }
            ASSERT_NO_FATAL_FAILURE(RunToTheEnd("calibration run", host));
            for (int d = 0; d < DestinationCount; ++d)
                ASSERT_EQ(PhaseOf(StateOf(d), generations), Phase::Done) << "calibration, destination #" << d;
            durations.push_back(host.ArrivalOf(SuccessLine()) - host.ArrivalOf(StartLine()));
        }
        std::sort(durations.begin(), durations.end());
        calibration.runDuration = durations[durations.size() / 2];
        ASSERT_GT(calibration.rotationDuration, 0) << "no rotation was ever seen under way";
    }

    // What a killed run left in each destination, and the oracle that judged it.
    struct AfterKill {
        std::vector<FolderState> folders;
        std::vector<CopyOracle> oracles;
        KillMoment moment = KillMoment::BeforeFirstCopy;
    };

    // Kills a run as aimed and has the oracle judge what it left, as after a
    // run stopped without a report.
    void KillAndCheck(int index, const KillAim& aim, bool& hostHadEnded, AfterKill& afterKill) {
        ASSERT_NO_FATAL_FAILURE(WriteDatabase(false));
        PrepareGenerations();
        HostProcess host(HostArguments());
        EXPECT_TRUE(host.WaitForLine(StartLine(), RunTimeoutMs)) << "kill " << index << ": the run did not start\n"
                                                                   << host.Output();
        double from =
            aim.destination < 0 ? host.ArrivalOf(StartLine()) : MomentRotationBegins(host, aim.destination);
        // A run that got past its aim unseen is timed from now, which lands the kill later.
        if (from < 0) from = Now();
        WaitUntil(from + aim.delay);
        hostHadEnded = !host.Kill();
        std::vector<Phase> phases;
        for (int d = 0; d < DestinationCount; ++d) {
            FolderState folder = StateOf(d);
            afterKill.folders.push_back(folder);
            afterKill.oracles.push_back(OracleBeforeTheRun(generations));
            phases.push_back(PhaseOf(folder, generations));
            std::vector<std::string> faults =
                afterKill.oracles.back().AfterFaultyRun(AsCopies(folder), KilledRunsAge, std::nullopt);
            EXPECT_TRUE(faults.empty()) << "kill " << index << " (" << Describe(aim) << "), destination #" << d
                                        << ":\n"
                                        << Lines(faults) << "  the folder:\n"
                                        << Describe(folder);
        }
        afterKill.moment = MomentOf(phases);
    }

    // The next run, of a changed database, judged as a completed run.
    void RecoverAndCheck(int index, AfterKill& afterKill) {
        ASSERT_NO_FATAL_FAILURE(WriteDatabase(true));
        HostProcess host(HostArguments());
        std::string what = "the run after kill " + std::to_string(index);
        ASSERT_NO_FATAL_FAILURE(RunToTheEnd(what, host));
        bool reportedSuccess = host.ArrivalOf(SuccessLine()) >= 0;
        for (int d = 0; d < DestinationCount; ++d) {
            FolderState folder = StateOf(d);
            std::vector<std::string> faults =
                afterKill.oracles[d].AfterCompletedRun(AsCopies(folder), NextRunsAge, reportedSuccess);
            EXPECT_TRUE(faults.empty()) << what << ", destination #" << d << ":\n"
                                        << Lines(faults) << "  the folder after the kill:\n"
                                        << Describe(afterKill.folders[d]) << "  the folder now:\n"
                                        << Describe(folder);
        }
    }

    unsigned long seed_ = 0;
    unsigned long kills_ = 0;
    std::string work_;
    std::string database_;
    std::string nextHead_;
};

// How many kills of each aim landed where.
class Distribution {
public:
    void Add(const KillAim& aim, KillMoment moment, bool hostHadEnded) {
        ++(aim.destination < 0 ? overTheRun_ : atARotation_)[moment];
        hostHadEnded_ += hostHadEnded;
    }

    int Count(KillMoment moment) const { return CountIn(overTheRun_, moment) + CountIn(atARotation_, moment); }

    void Print() const {
        printf("%-44s %12s %13s\n", "where the kills landed", "over the run", "at a rotation");
        for (KillMoment moment : AllKillMoments())
            printf("%-44s %12d %13d\n", Describe(moment), CountIn(overTheRun_, moment), CountIn(atARotation_, moment));
        printf("(of these, %d found the host already ended)\n", hostHadEnded_);
    }

private:
    static int CountIn(const std::map<KillMoment, int>& counts, KillMoment moment) {
        auto found = counts.find(moment);
        return found == counts.end() ? 0 : found->second;
    }

    std::map<KillMoment, int> overTheRun_;
    std::map<KillMoment, int> atARotation_;
    int hostHadEnded_ = 0;
};

}  // namespace

TEST_F(CrashConsistency, KilledRunsKeepEveryGenerationAndTheNextRunFinishesClean) {
    printf("seed %lu (QV_CRASH_SEED), %lu kills (QV_CRASH_KILLS), %d destinations, keep count %d, %zu MiB\n", seed_,
           kills_, DestinationCount, KeepCount, DatabaseSize >> 20);
    Calibration calibration{};
    ASSERT_NO_FATAL_FAILURE(Calibrate(calibration));
    printf("calibration: a run takes %.1f ms, a rotation and rename at most %.3f ms\n",
           calibration.runDuration * 1e3, calibration.rotationDuration * 1e3);
    fflush(stdout);

    Distribution landed;
    std::vector<KillAim> aims = AimKills(seed_, kills_, calibration);
    for (size_t index = 0; index < aims.size(); ++index) {
        bool ended = false;
        AfterKill afterKill;
        ASSERT_NO_FATAL_FAILURE(KillAndCheck(static_cast<int>(index), aims[index], ended, afterKill));
        landed.Add(aims[index], afterKill.moment, ended);
        printf("kill %2zu, %s: %s%s\n", index, Describe(aims[index]).c_str(), Describe(afterKill.moment),
               ended ? " (the host had ended)" : "");
        fflush(stdout);
        ASSERT_NO_FATAL_FAILURE(RecoverAndCheck(static_cast<int>(index), afterKill));
    }
    landed.Print();

    // A check that no kill ever reached would pass for nothing.
    EXPECT_GT(landed.Count(KillMoment::DuringCopy), 0) << "no kill landed during a copy";
    EXPECT_GT(landed.Count(KillMoment::DuringRotation), 0)
        << "no kill landed during a rotation and rename";
}
