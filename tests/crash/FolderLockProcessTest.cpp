// SPDX-License-Identifier: GPL-2.0-or-later
// Runs of two processes in one folder of copies.  Two scripted hosts, each
// with its own database of the same file name, wait on one event and then
// save into one folder with keep count 3, round after round for a few
// seconds; after each round the folder is judged on four points: no torn or
// mixed copy under any name, a run that reports success has its copy there, a
// run that reports failure has none, and no kept copy is lost.  And a host
// killed while it holds the folder's lock leaves the folder free for the
// next run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testhost/Clock.h"
#include "testhost/HostProcess.h"
#include "tests/e2e/BuiltInTexts.h"
#include "tests/e2e/PluginTest.h"

namespace {

constexpr int KeepCount = 3;
constexpr size_t DatabaseSize = 4u << 20;
constexpr double RoundsSeconds = 5;
constexpr int MaxRounds = 400;
// Only a guard against a hang.
constexpr DWORD RunTimeoutMs = 60000;

const char DatabaseName[] = "Passwords.kdb";
const char LockName[] = "~qvlock.tmp";
// The default save prefix puts the copies into SavedDBs under these names.
const char Stem[] = "Backup_of_Passwords.kdb-";

std::string StatusLine(int text) { return "  status: " + BuiltIn(text); }

uint64_t Fingerprint(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    return hash;
}

std::string RandomBytes(unsigned long seed, size_t size) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word = random();
        memcpy(&bytes[at], &word, 4);
    }
    return bytes;
}

class FolderLockProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        work_ = std::string(temp) + "qv-lock";
        RemoveTree(work_);
        MakeDirectory(work_);
        MakeDirectory(InWork("Backups"));
        MakeDirectory(Copies());
    }

    void TearDown() override { RemoveTree(work_); }

    std::string InWork(const std::string& name) const { return work_ + "\\" + name; }
    std::string Copies() const { return InWork("Backups\\SavedDBs"); }
    std::string Generation(int n) const { return std::string(Stem) + std::to_string(n); }

    std::vector<std::string> HostArguments(const std::string& name) const {
        return {"--settings", InWork(name + ".ini"), "-quillvane.dest:" + InWork("Backups"),
                "-quillvane.cnt:" + std::to_string(KeepCount)};
    }

    // File name -> content, of every file in the folder of the copies.
    std::map<std::string, std::string> Folder() const {
        std::map<std::string, std::string> folder;
        for (const std::string& name : ListDirectory(Copies())) folder[name] = ReadFile(Copies() + "\\" + name);
        return folder;
    }

    std::string work_;
};

// One of the two hosts: its database and the versions it saved.
struct Saver {
    std::string name;
    std::string database;
    std::unique_ptr<HostProcess> host;
    std::vector<uint64_t> versions;  // by round, from round 1
};

std::string RoundEvent(int round) {
    return "QuillvaneLockRound-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(round);
}

TEST_F(FolderLockProcesses, TwoHostsSavingIntoOneFolderAtOnceTearNothingLoseNothingAndReportTruly) {
    std::vector<Saver> savers(2);
    for (size_t s = 0; s < savers.size(); ++s) {
        Saver& saver = savers[s];
        saver.name = s == 0 ? "First" : "Second";
        MakeDirectory(InWork(saver.name));
        saver.database = InWork(saver.name + "\\" + DatabaseName);
        WriteFile(saver.database, "not saved yet");
        std::string script = "open " + saver.database + "\n";
        for (int round = 1; round <= MaxRounds; ++round) script += "wait " + RoundEvent(round) + "\nsave\n";
        WriteFile(InWork(saver.name + ".script"), script);
        std::vector<std::string> arguments = HostArguments(saver.name);
        arguments.insert(arguments.end(), {"--script", InWork(saver.name + ".script")});
        saver.host = std::make_unique<HostProcess>(arguments);
        ASSERT_TRUE(saver.host->Started());
    }

    const std::vector<std::string> results{StatusLine(40014), StatusLine(40013)};
    std::map<uint64_t, std::string> everyVersion;  // fingerprint -> which
    std::vector<uint64_t> kept;                   // the generations, newest first
    double start = Now();
    int round = 0;
    while (round < MaxRounds && Now() - start < RoundsSeconds) {
        ++round;
        SCOPED_TRACE("round " + std::to_string(round));
        for (size_t s = 0; s < savers.size(); ++s) {
            Saver& saver = savers[s];
            ASSERT_TRUE(saver.host->WaitForLine("> wait " + RoundEvent(round), RunTimeoutMs)) << saver.host->Output();
            std::string version = RandomBytes(static_cast<unsigned long>(round * 2 + s), DatabaseSize);
            saver.versions.push_back(Fingerprint(version));
            everyVersion[saver.versions.back()] = saver.name + "'s version of round " + std::to_string(round);
            WriteFile(saver.database, version);
        }
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, RoundEvent(round).c_str());
        ASSERT_NE(go, nullptr);
        SetEvent(go);
        std::vector<bool> succeeded;
        for (Saver& saver : savers) {
            ASSERT_TRUE(saver.host->WaitForLines(results, round, RunTimeoutMs)) << saver.host->Output();
            succeeded.push_back(saver.host->LinesAmong(results)[round - 1] == results[0]);
        }
        CloseHandle(go);

        std::map<std::string, std::string> folder = Folder();
        std::map<std::string, uint64_t> held;
        for (const auto& [name, content] : folder) {
            held[name] = Fingerprint(content);
            EXPECT_TRUE(everyVersion.count(held[name])) << "torn or mixed: " << name << ", " << content.size() << " bytes";
        }
        auto underAGeneration = [&](uint64_t version) {
            for (int n = 0; n < KeepCount; ++n) {
                auto found = held.find(Generation(n));
                if (found != held.end() && found->second == version) return true;
            }
            return false;
        };
        std::vector<uint64_t> made;
        for (size_t s = 0; s < savers.size(); ++s) {
            uint64_t version = savers[s].versions.back();
            bool anywhere = false;
            for (const auto& [name, fingerprint] : held) anywhere = anywhere || fingerprint == version;
            if (succeeded[s]) {
                made.push_back(version);
                EXPECT_TRUE(underAGeneration(version)) << savers[s].name << "'s run reported success, but its copy is "
                                                       << (anywhere ? "under no generation name" : "not there");
            } else {
                EXPECT_FALSE(anywhere) << savers[s].name << "'s run reported failure, but its copy is there";
            }
        }
        // The copies this round made, in either order, then the older ones that still fit.
        std::set<uint64_t> expectedNewest(made.begin(), made.end());
        std::vector<uint64_t> now;
        for (int n = 0; n < KeepCount; ++n) {
            auto found = held.find(Generation(n));
            if (found != held.end()) now.push_back(found->second);
        }
        for (size_t n = 0; n < made.size() && n < now.size(); ++n)
            EXPECT_TRUE(expectedNewest.count(now[n])) << Generation(static_cast<int>(n)) << " is no copy of this round";
        for (size_t n = made.size(), older = 0; n < KeepCount && older < kept.size(); ++n, ++older) {
            bool there = n < now.size() && now[n] == kept[older];
            EXPECT_TRUE(there) << "lost: " << everyVersion[kept[older]] << ", which should be " << Generation(static_cast<int>(n));
        }
        EXPECT_EQ(folder.size(), now.size()) << "more than the generations in the folder";
        kept = now;
        if (HasFailure()) break;
    }
    printf("%d rounds of two hosts saving at once into one folder\n", round);
}

// A host killed in the middle of its run, holding the folder's lock: the lock
// file goes with the process, and the next run goes through.
TEST_F(FolderLockProcesses, LockOfAKilledHostDoesNotBlockTheNextRun) {
    std::string database = InWork(DatabaseName);
    WriteFile(database, RandomBytes(20, 50u << 20));
    std::string lock = Copies() + "\\" + LockName;
    std::vector<std::string> arguments = HostArguments("host");
    arguments.insert(arguments.end(), {"open", database, "save"});

    HostProcess killed(arguments);
    ASSERT_TRUE(killed.Started());
    bool lockSeen = false;
    while (!lockSeen && !killed.Ended()) lockSeen = GetFileAttributesA(lock.c_str()) != INVALID_FILE_ATTRIBUTES;
    ASSERT_TRUE(lockSeen) << "the host ended before its lock was seen\n" << killed.Output();
    ASSERT_TRUE(killed.Kill()) << "the host had ended";
    std::string generationZero = Copies() + "\\" + Generation(0);
    ASSERT_FALSE(FileExists(generationZero) && ReadFile(generationZero) == ReadFile(database))
        << "the kill came after the run";
    EXPECT_FALSE(FileExists(lock)) << "the killed host's lock file is still there";

    HostProcess next(arguments);
    ASSERT_TRUE(next.Started());
    ASSERT_TRUE(next.WaitForExit(RunTimeoutMs)) << next.Output();
    double took = next.ArrivalOf(StatusLine(40014)) - next.ArrivalOf(StatusLine(40016));
    EXPECT_GE(next.ArrivalOf(StatusLine(40014)), 0) << next.Output();
    printf("the run after the killed one took %.0f ms\n", took * 1e3);
    EXPECT_EQ(ReadFile(generationZero), ReadFile(database));
    EXPECT_FALSE(FileExists(lock));
}

}  // namespace
