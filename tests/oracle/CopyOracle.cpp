// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/oracle/CopyOracle.h"

#include <algorithm>

namespace {

const std::string AgePrefix = "copy of age ";

// The set merges copies of the same age and sorts them newest first, which the counting loops
// below rely on. Unfinished copies are passed over.
std::set<int> AgesIn(const FolderFiles& folder) {
    std::set<int> ages;
    for (const auto& [name, content] : folder)
        if (std::optional<int> age = AgeOf(content)) ages.insert(*age);
    return ages;
}

}  // namespace

std::string CopyOfAge(int age) { return AgePrefix + std::to_string(age); }

// Content that begins with the prefix must go on with a number, as std::stoi throws without one.
std::optional<int> AgeOf(const std::string& content) {
    if (content.compare(0, AgePrefix.size(), AgePrefix) != 0) return std::nullopt;
    return std::stoi(content.substr(AgePrefix.size()));
}

std::string Describe(const FolderFiles& folder) {
    std::string text;
    for (const auto& [name, content] : folder) text += "\n  " + name + " = " + content;
    return text.empty() ? "\n  (empty)" : text;
}

CopyOracle::CopyOracle(std::string stem, int keepCount, const FolderFiles& start)
    : stem_(std::move(stem)), keepCount_(std::max(keepCount, 1)), before_(start) {
    LeaveAloneFrom(start);
    for (int age : AgesIn(start)) listed_.insert(age);
    for (const auto& [name, content] : leftAlone_) listed_.erase(*AgeOf(content));
}

// Only plain decimal numbers count: after the stem, "0" and "10" are accepted, while "", "07" and
// "1x" are not.
bool CopyOracle::IsGenerationName(const std::string& name) const {
    if (name.compare(0, stem_.size(), stem_) != 0 || name.size() == stem_.size()) return false;
    std::string number = name.substr(stem_.size());
    return number.find_first_not_of("0123456789") == std::string::npos && (number == "0" || number[0] != '0');
}

void CopyOracle::LeaveAloneFrom(const FolderFiles& folder) {
    leftAlone_.clear();
    std::optional<int> newest;
    for (const auto& [name, content] : folder) {
        std::optional<int> age = AgeOf(content);
        if (age && IsGenerationName(name) && std::stoi(name.substr(stem_.size())) >= keepCount_ &&
            (!newest || *age < *newest))
            newest = age;
    }
    if (!newest) return;
    for (const auto& [name, content] : folder) {
        std::optional<int> age = AgeOf(content);
        if (age && *age >= *newest) leftAlone_[name] = content;
    }
}

// Every copy on the list or left alone under the name it had; what is none
// of these (an unfinished copy, a run's copy that never became generation 0)
// may come and go.
void CopyOracle::CheckAsBefore(const FolderFiles& after, std::vector<std::string>& problems) const {
    auto copies = [&](const FolderFiles& folder) {
        FolderFiles kept;
        for (const auto& [name, content] : folder) {
            std::optional<int> age = AgeOf(content);
            if (age && (listed_.count(*age) || leftAlone_.count(name))) kept[name] = content;
        }
        return kept;
    };
    if (copies(after) != copies(before_))
        problems.push_back("the failed run did not leave the copies as they were:" + Describe(copies(before_)));
}

void CopyOracle::CheckLeftAlone(const FolderFiles& after, std::vector<std::string>& problems) const {
    for (const auto& [name, content] : leftAlone_) {
        auto found = after.find(name);
        if (found == after.end() || found->second != content) problems.push_back(name + " was not left alone");
    }
}

// With ages 1, 2 and 3 listed, a keep count of 3 and a new age 0, ages 0, 1 and 2 become numbers
// 0, 1 and 2, and age 3 is dropped.
FolderFiles CopyOracle::ExpectedAfterCompletedRun(int newAge) const {
    FolderFiles expected = leftAlone_;
    std::set<int> all = listed_;
    all.insert(newAge);
    int number = 0;
    for (auto age = all.begin(); age != all.end() && number < keepCount_; ++age, ++number)
        expected[Generation(number)] = CopyOfAge(*age);
    return expected;
}

std::vector<std::string> CopyOracle::AfterCompletedRun(const FolderFiles& after, int newAge, bool reportedSuccess) {
    std::vector<std::string> problems;
    FolderFiles expected = ExpectedAfterCompletedRun(newAge);
    if (!reportedSuccess) problems.push_back("the completed run reported a failure");
    if (after != expected)
        problems.push_back("after the completed run the folder holds" + Describe(after) + "\nbut should hold" +
                           Describe(expected));
    listed_.clear();
    for (const auto& [name, content] : expected)
        if (!leftAlone_.count(name)) listed_.insert(*AgeOf(content));
    before_ = after;
    return problems;
}

std::vector<std::string> CopyOracle::AfterFaultyRun(const FolderFiles& after, int newAge,
                                                    std::optional<bool> reportedSuccess) {
    std::vector<std::string> problems;
    CheckLeftAlone(after, problems);
    if (reportedSuccess == false) CheckAsBefore(after, problems);
    for (const auto& [name, content] : after)
        if (IsGenerationName(name) && std::stoi(name.substr(stem_.size())) < keepCount_ && !AgeOf(content))
            problems.push_back(name + " holds no complete copy");
    auto zero = after.find(Generation(0));
    bool committed = zero != after.end() && zero->second == CopyOfAge(newAge);
    if (reportedSuccess == true && !committed) problems.push_back("a run reported success without its copy");
    if (reportedSuccess == false)
        for (const auto& [name, content] : after)
            if (IsGenerationName(name) && content == CopyOfAge(newAge))
                problems.push_back("a run reported failure with its copy as " + name);
    std::set<int> present = AgesIn(after);
    std::set<int> all = listed_;
    if (committed) all.insert(newAge);
    std::set<int> kept;
    int number = 0;
    for (auto age = all.begin(); age != all.end() && number < keepCount_; ++age, ++number) kept.insert(*age);
    for (int age : all) {
        if (present.count(age)) continue;
        if (!committed || kept.count(age)) problems.push_back("the copy of age " + std::to_string(age) + " was lost");
    }
    listed_.clear();
    for (int age : all)
        if (present.count(age)) listed_.insert(age);
    if (!problems.empty()) problems.push_back("the folder holds" + Describe(after));
    before_ = after;
    return problems;
}

void CopyOracle::ChangeKeepCount(int keepCount, const FolderFiles& now) {
    for (const auto& [name, content] : leftAlone_) listed_.insert(*AgeOf(content));
    keepCount_ = std::max(keepCount, 1);
    before_ = now;
    LeaveAloneFrom(now);
    for (const auto& [name, content] : leftAlone_) listed_.erase(*AgeOf(content));
}
