// SPDX-License-Identifier: GPL-2.0-or-later
#include "backup/CopyNames.h"

#include <utility>

#include "text/AnsiText.h"

namespace {

const char FormerSetAsideSuffix[] = "old.quillvane-tmp";
const char FormerTemporarySuffix[] = "new.quillvane-tmp";
const char OwnMark = '~';
// Generation numbers have at most three digits; a set-aside copy's, one more.
constexpr size_t MaxDigits = 4;

// A decimal without leading zeros, or -1.
int NumberIn(const std::string& digits) {
    // A leading zero is refused because "07" would read as 7, while Generation(7) names a
    // different file. Four digits at most also keep the sum below from overflowing.
    if (digits.empty() || digits.size() > MaxDigits || (digits.size() > 1 && digits[0] == '0')) return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

CopyNames::CopyNames(std::string baseName) : baseName_(std::move(baseName)), root_(baseName_) {
    if (!root_.empty() && root_.back() == '-') root_.pop_back();
}

std::string CopyNames::Generation(int number) const { return baseName_ + std::to_string(number); }
std::string CopyNames::SetAside(int number, int rank) const {
    return root_ + std::string(rank + 1, OwnMark) + std::to_string(number);
}
std::string CopyNames::Temporary() const { return root_ + OwnMark; }
std::string CopyNames::FormerSetAside() const { return baseName_ + FormerSetAsideSuffix; }
std::string CopyNames::FormerTemporary() const { return baseName_ + FormerTemporarySuffix; }

std::string CopyNames::AllNames() const { return root_ + "*"; }

std::string CopyNames::InFolder(const std::string& fileName) const {
    return DirectoryPart(baseName_.c_str()) + "\\" + fileName;
}

CopyNames::Reading CopyNames::Read(const std::string& fileName) const {
    const std::string root = UpperCase(FileNamePart(root_.c_str()));
    const std::string name = UpperCase(fileName);
    const Reading other{OtherName, -1, 0};
    if (name.compare(0, root.size(), root) != 0 || name.size() == root.size()) return other;
    const char mark = name[root.size()];
    if (mark == OwnMark) {
        size_t digits = name.find_first_not_of(OwnMark, root.size());
        int rank = static_cast<int>((digits == std::string::npos ? name.size() : digits) - root.size()) - 1;
        if (digits == std::string::npos) return rank == 0 ? Reading{TemporaryName, -1, 0} : other;
        int number = NumberIn(name.substr(digits));
        return number < 0 ? other : Reading{SetAsideName, number, rank};
    }
    if (mark != '-') return other;
    const std::string rest = name.substr(root.size() + 1);
    if (rest == UpperCase(FormerSetAsideSuffix)) return {FormerSetAsideName, -1, 0};
    if (rest == UpperCase(FormerTemporarySuffix)) return {FormerTemporaryName, -1, 0};
    int number = NumberIn(rest);
    return number < 0 ? other : Reading{GenerationName, number, 0};
}
