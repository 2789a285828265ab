// SPDX-License-Identifier: GPL-2.0-or-later
// What a destination must hold after a backup run, judged only from the ages
// of the copies it held and the rules a user is promised, never from the
// steps a run takes:
//  - the copies left alone are those at generation names at or above the
//    keep count, as the keep count was set, and every copy older than the
//    newest of them: a keep count raised again takes them back in age order;
//  - after a run that completed, exactly the newest copies of the rest, the
//    new one first, as generations 0, 1, ... up to the keep count with no
//    gap, beside the copies left alone, untouched; nothing else;
//  - after a run that failed, every copy is where it was before that run;
//  - after a run that was stopped, every copy that was there is still there
//    under some name, no generation name below the keep count holds anything
//    but a complete copy, and the copies left alone are untouched; the new
//    copy counts from the moment it is generation 0, and a run may then
//    already have dropped copies beyond the keep count;
//  - a run that reports success has its copy as generation 0, and a run that
//    reports failure has it under no generation name.
// A copy's content names its age: "copy of age N", the lower N the newer.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// File name (without the folder) -> content.
using FolderFiles = std::map<std::string, std::string>;

std::string CopyOfAge(int age);
// The age a content names, or nothing for another content (an unfinished copy).
std::optional<int> AgeOf(const std::string& content);

class CopyOracle {
public:
    // `stem`: the generation names without their number.
    CopyOracle(std::string stem, int keepCount, const FolderFiles& start);

    // Problems with the folder after a run that nothing disturbed.
    std::vector<std::string> AfterCompletedRun(const FolderFiles& after, int newAge, bool reportedSuccess);
    // After a run that failed (its report given) or was stopped (no report).
    std::vector<std::string> AfterFaultyRun(const FolderFiles& after, int newAge, std::optional<bool> reportedSuccess);
    // The keep count changes between runs: what it leaves alone is left alone
    // from now on, and the rest is on the list.
    void ChangeKeepCount(int keepCount, const FolderFiles& now);

    // The folder a completed run must leave.
    FolderFiles ExpectedAfterCompletedRun(int newAge) const;
    // The copies on the list, newest first.
    std::vector<int> Listed() const { return {listed_.begin(), listed_.end()}; }

private:
    std::string Generation(int number) const { return stem_ + std::to_string(number); }
    bool IsGenerationName(const std::string& name) const;
    void LeaveAloneFrom(const FolderFiles& folder);
    void CheckLeftAlone(const FolderFiles& after, std::vector<std::string>& problems) const;
    void CheckAsBefore(const FolderFiles& after, std::vector<std::string>& problems) const;

    std::string stem_;
    int keepCount_;
    std::set<int> listed_;  // ages
    FolderFiles leftAlone_;
    // The folder as the last run left it, or as it was given.
    FolderFiles before_;
};

std::string Describe(const FolderFiles& folder);
