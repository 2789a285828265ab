// SPDX-License-Identifier: GPL-2.0-or-later
// Which destinations are one folder, on a file system made up for each case:
// spellings that lead to folders, each with the full path the system resolves
// it to and the identity it tells (or none).  Two spellings are one folder
// only when their resolved paths are equal without letter case, or their
// identities agree and a file made through one is there through the other;
// whatever the identities say, two folders are never taken for one.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "backup/FolderIdentity.h"

namespace {

struct Spelling {
    std::string folder;  // the folder it leads to
    std::string resolved;
    std::optional<FileId> id;
    bool writable = true;
};

class MadeUpFolders final : public FileSystem {
public:
    explicit MadeUpFolders(std::map<std::string, Spelling> spellings) : spellings_(std::move(spellings)) {}

    FileResult ReadFileId(const char* path, FileId& id) override {
        const Spelling* spelling = Find(path);
        if (!spelling || !spelling->id) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
        id = *spelling->id;
        return FileResult::Done();
    }
    FileResult ResolvePath(const char* path, std::string& resolved) override {
        const Spelling* spelling = Find(path);
        if (!spelling) return FileResult::Failed(ERROR_INVALID_NAME);
        resolved = spelling->resolved;
        return FileResult::Done();
    }
    FileResult CreateMarker(const char* path, UniqueFile& marker) override {
        auto [spelling, name] = Split(path);
        if (!spelling) return FileResult::Failed(ERROR_PATH_NOT_FOUND);
        if (!spelling->writable) return FileResult::Failed(ERROR_ACCESS_DENIED);
        if (!files_.insert(spelling->folder + "|" + name).second) return FileResult::Failed(ERROR_FILE_EXISTS);
        handles_[++lastHandle_] = spelling->folder + "|" + name;
        marker = Own(reinterpret_cast<HANDLE>(lastHandle_));
        return FileResult::Done();
    }
    FileResult Attributes(const char* path, DWORD& attributes) override {
        auto [spelling, name] = Split(path);
        if (!spelling || !files_.count(spelling->folder + "|" + name)) return FileResult::Failed(ERROR_FILE_NOT_FOUND);
        attributes = FILE_ATTRIBUTE_HIDDEN;
        return FileResult::Done();
    }

    FileResult Copy(const char*, const char*) override { return Unused(); }
    FileResult SetAttributes(const char*, DWORD) override { return Unused(); }
    FileResult Move(const char*, const char*) override { return Unused(); }
    FileResult MoveEx(const char*, const char*, DWORD) override { return Unused(); }
    FileResult Delete(const char*) override { return Unused(); }
    FileResult Flush(const char*) override { return Unused(); }
    FileResult Find(const char*, std::vector<FoundFile>&) override { return Unused(); }
    FileResult OpenLock(const char*, UniqueFile&) override { return Unused(); }
    FileResult CreateFolder(const char*) override { return Unused(); }
    void Pause(DWORD) override {}

    int Open() const { return static_cast<int>(handles_.size()); }
    size_t Files() const { return files_.size(); }

private:
    FileResult Unused() {
        ADD_FAILURE() << "a call the identity does not make";
        return FileResult::Failed(ERROR_INVALID_FUNCTION);
    }
    FileResult Close(HANDLE handle) override {
        auto open = handles_.find(reinterpret_cast<UINT_PTR>(handle));
        if (open == handles_.end()) return FileResult::Failed(ERROR_INVALID_HANDLE);
        files_.erase(open->second);
        handles_.erase(open);
        return FileResult::Done();
    }
    const Spelling* Find(const std::string& joined) const {
        auto found = spellings_.find(joined);
        return found == spellings_.end() ? nullptr : &found->second;
    }
    std::pair<const Spelling*, std::string> Split(const std::string& path) const {
        size_t slash = path.rfind('\\');
        return {Find(path.substr(0, slash + 1)), path.substr(slash + 1)};
    }

    std::map<std::string, Spelling> spellings_;  // by the spelling with one backslash after it
    std::set<std::string> files_;                 // "folder|name"
    std::map<UINT_PTR, std::string> handles_;
    UINT_PTR lastHandle_ = 0;
};

// Two destinations `first` and `second`, of the spellings `spellings`.
struct IdentityCase {
    const char* what;
    std::map<std::string, Spelling> spellings;
    std::string first;
    std::string second;
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
    *out << c.what;
}

bool FromTheRule(const IdentityCase& c) {
    const Spelling& a = c.spellings.at(c.first + "\\");
    const Spelling& b = c.spellings.at(c.second + "\\");
    auto upper = [](std::string text) {
        for (char& ch : text) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        return text;
    };
    if (upper(a.resolved) == upper(b.resolved)) return true;
    bool idsAgree = a.id && b.id && *a.id == *b.id;
    return idsAgree && a.folder == b.folder && a.writable;
}

const FileId Serial0Root{0, 2, 0};
const FileId Serial0OtherRoot{0, 1, 0};
const FileId Zero{0, 0, 0};
const FileId OnC{0x1234, 77, 0};
const FileId OnCUnderD{0x4444, 77, 0};

const IdentityCase Cases[] = {
    {"one path in two letter cases",
     {{"E:\\B\\", {"E", "E:\\B", Serial0Root}}, {"e:\\b\\", {"E", "E:\\B", Serial0Root}}}, "E:\\B", "e:\\b"},
    {"two ext4 roots, both serial 0 and inode 2",
     {{"P:\\", {"P", "P:\\", Serial0Root}}, {"Q:\\", {"Q", "Q:\\", Serial0Root}}}, "P:", "Q:"},
    {"two folders on a server that numbers every folder 0",
     {{"\\\\s\\a\\", {"A", "\\\\s\\a", Zero}}, {"\\\\s\\b\\", {"B", "\\\\s\\b", Zero}}}, "\\\\s\\a", "\\\\s\\b"},
    {"one folder under a second drive letter",
     {{"C:\\B\\", {"C", "C:\\B", OnC}}, {"S:\\", {"C", "S:\\", OnC}}}, "C:\\B", "S:"},
    {"one folder under a second drive letter on a server that numbers every folder 0",
     {{"\\\\s\\a\\", {"A", "\\\\s\\a", Zero}}, {"Z:\\", {"A", "Z:\\", Zero}}}, "\\\\s\\a", "Z:"},
    {"one folder whose two letters tell two serial numbers",
     {{"C:\\B\\", {"C", "C:\\B", OnC}}, {"S:\\", {"C", "S:\\", OnCUnderD}}}, "C:\\B", "S:"},
    {"one folder under a second letter, not writable",
     {{"C:\\B\\", {"C", "C:\\B", OnC, false}}, {"S:\\", {"C", "S:\\", OnC, false}}}, "C:\\B", "S:"},
    {"two missing folders", {{"C:\\X\\", {"X", "C:\\X", std::nullopt}}, {"C:\\Y\\", {"Y", "C:\\Y", std::nullopt}}},
     "C:\\X", "C:\\Y"},
    {"one missing folder under two spellings",
     {{"C:\\X\\", {"X", "C:\\X", std::nullopt}}, {"C:\\X\\.\\", {"X", "C:\\X", std::nullopt}}}, "C:\\X", "C:\\X\\."},
    {"a tmpfs and an ext4 root, serial 0",
     {{"P:\\", {"P", "P:\\", Serial0Root}}, {"Q:\\", {"Q", "Q:\\", Serial0OtherRoot}}}, "P:", "Q:"},
};

class FolderIdentityRule : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(FolderIdentityRule, TakesTwoSpellingsForOneFolderOnlyAsTheRuleSaysAndLeavesNoMarker) {
    const IdentityCase& c = GetParam();
    MadeUpFolders files(c.spellings);
    FolderIdentity first(c.first);
    FolderIdentity second(c.second);
    bool same = first.IsSameFolder(files, second);
    EXPECT_EQ(same, FromTheRule(c));
    if (same) {
        EXPECT_EQ(c.spellings.at(c.first + "\\").folder, c.spellings.at(c.second + "\\").folder)
            << "two folders taken for one";
    }
    EXPECT_EQ(files.Open(), 0);
    EXPECT_EQ(files.Files(), 0u) << "a marker stayed";
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderIdentityRule, ::testing::ValuesIn(Cases));

}  // namespace
