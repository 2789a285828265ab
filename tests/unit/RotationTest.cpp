// The rotation on real files: every generation holds its own content, so the
// checks see which copy moved where and which one was dropped.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "backup/Rotation.h"
#include "testhost/FileSystemFaults.h"

namespace {

// Generation number -> content.
using Generations = std::map<int, std::string>;

std::string ContentOf(int generation) {
    return "content of generation " + std::to_string(generation);
}

Generations Holding(const std::vector<int>& numbers) {
    Generations generations;
    for (int n : numbers) generations[n] = ContentOf(n);
    return generations;
}

class RotationFolder : public ::testing::Test {
protected:
    RotationFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string(temp) + "qv-rotation-" + info->test_suite_name() + "-" + info->name();
        for (char& c : folder_)
            if (c == '/') c = '_';
        RemoveFolder();
        CreateDirectoryA(folder_.c_str(), nullptr);
        base_ = folder_ + "\\Backup_of_Passwords.kdb-";
    }
    ~RotationFolder() override { RemoveFolder(); }

    void Write(const Generations& generations) const {
        for (const auto& [number, content] : generations)
            std::ofstream(base_ + std::to_string(number), std::ios::binary) << content;
    }

    // Every file in the folder; a name that is not a generation fails the test.
    Generations Read() const {
        Generations found;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return found;
        const std::string stem = "Backup_of_Passwords.kdb-";
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string number = name.substr(0, stem.size()) == stem ? name.substr(stem.size()) : "";
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
                (number.size() > 1 && number[0] == '0')) {
                ADD_FAILURE() << "unexpected file " << name;
                continue;
            }
            std::ifstream in(folder_ + "\\" + name, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            found[std::stoi(number)] = content.str();
        } while (FindNextFileA(search, &data));
        FindClose(search);
        return found;
    }

    const char* Base() const { return base_.c_str(); }

private:
    void RemoveFolder() const {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            do DeleteFileA((folder_ + "\\" + data.cFileName).c_str());
            while (FindNextFileA(search, &data));
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
    }

    std::string folder_;
    std::string base_;
};

struct RotationCase {
    const char* what;
    int keepCount;
    Generations before;
    Generations after;
    bool full = true;
    int numberAbove = 0;  // looked at when not full
    bool shifted = true;
};

void PrintTo(const RotationCase& c, std::ostream* out) {
    *out << c.what;
}

// The run has set the oldest kept generation aside, so its name is free.
class GenerationShiftTest : public RotationFolder, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(GenerationShiftTest, MovesTheGenerationsBelowTheLowestFreeNumberUp) {
    const RotationCase& c = GetParam();
    Write(c.before);
    GenerationShift shift(c.keepCount, Base());
    EXPECT_EQ(shift.Shift(), c.shifted);
    EXPECT_EQ(Read(), c.after);
    if (!c.shifted) return;
    EXPECT_EQ(shift.Full(), c.full);
    if (!c.full) {
        EXPECT_EQ(shift.NumberAboveGenerations(), c.numberAbove);
    }
}

Generations TwelveGenerationsRotated() {
    Generations after;
    for (int n = 0; n <= 10; ++n) after[n + 1] = ContentOf(n);
    return after;
}

INSTANTIATE_TEST_SUITE_P(
    KeepCounts, GenerationShiftTest,
    ::testing::Values(
        RotationCase{"keep 3, generations 0 1", 3, Holding({0, 1}), {{1, ContentOf(0)}, {2, ContentOf(1)}}},
        RotationCase{"keep 3, only generation 0", 3, Holding({0}), {{1, ContentOf(0)}}, false, 2},
        RotationCase{"keep 4, generation 2 missing", 4, Holding({0, 1}), {{1, ContentOf(0)}, {2, ContentOf(1)}},
                     false, 3},
        RotationCase{"keep 1 touches nothing", 1, Holding({0, 1}), Holding({0, 1})},
        RotationCase{"keep 0 touches nothing", 0, Holding({0, 1}), Holding({0, 1})},
        RotationCase{"negative keep touches nothing", -3, Holding({0, 1}), Holding({0, 1})},
        RotationCase{"lowest int touches nothing", INT_MIN, Holding({0, 1}), Holding({0, 1})},
        RotationCase{"keep 2 is one step", 2, Holding({0}), {{1, ContentOf(0)}}},
        RotationCase{"keep lowered from 5 to 3", 3, Holding({0, 1, 3, 4}),
                     {{1, ContentOf(0)}, {2, ContentOf(1)}, {3, ContentOf(3)}, {4, ContentOf(4)}}},
        RotationCase{"keep 12, two-digit numbers", 12, Holding({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                     TwelveGenerationsRotated()},
        RotationCase{"a generation deleted by hand is filled from below", 5, Holding({0, 1, 3}),
                     {{1, ContentOf(0)}, {2, ContentOf(1)}, {3, ContentOf(3)}}, false, 4},
        RotationCase{"generation 0 missing moves nothing", 5, Holding({1, 2, 3}), Holding({1, 2, 3}), false, 4},
        RotationCase{"two gaps: only the lowest is filled", 6, Holding({0, 2, 4}),
                     {{1, ContentOf(0)}, {2, ContentOf(2)}, {4, ContentOf(4)}}, false, 5},
        RotationCase{"an empty folder", 5, {}, {}, false, 1},
        RotationCase{"keep 1000 looks up to generation 998", 1000, Holding({0, 998, 1000}),
                     {{1, ContentOf(0)}, {998, ContentOf(998)}, {1000, ContentOf(1000)}}, false, 999},
        RotationCase{"keep 1001 counts as 1000", 1001, Holding({0, 998, 1000}),
                     {{1, ContentOf(0)}, {998, ContentOf(998)}, {1000, ContentOf(1000)}}, false, 999},
        RotationCase{"highest int counts as 1000", INT_MAX, Holding({0, 998, 1000}),
                     {{1, ContentOf(0)}, {998, ContentOf(998)}, {1000, ContentOf(1000)}}, false, 999},
        RotationCase{"oldest kept name still taken moves nothing", 3, Holding({0, 1, 2}), Holding({0, 1, 2}), true,
                     0, false}));

class GenerationShiftUndo : public RotationFolder, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(GenerationShiftUndo, PutsEveryMovedGenerationBack) {
    Write(GetParam().before);
    GenerationShift shift(GetParam().keepCount, Base());
    ASSERT_TRUE(shift.Shift());
    ASSERT_NE(Read(), GetParam().before) << "the shift moved nothing to undo";
    shift.Undo();
    EXPECT_EQ(Read(), GetParam().before);
}

INSTANTIATE_TEST_SUITE_P(
    KeepCounts, GenerationShiftUndo,
    ::testing::Values(RotationCase{"keep 3, generations 0 1", 3, Holding({0, 1}), {}},
                      RotationCase{"keep 4, generation 1 missing", 4, Holding({0, 2}), {}},
                      RotationCase{"keep 5, generation 2 missing", 5, Holding({0, 1, 3}), {}},
                      RotationCase{"keep 6, two gaps", 6, Holding({0, 2, 4}), {}},
                      RotationCase{"keep 3 with older copies beyond it", 3, Holding({0, 1, 3, 4}), {}},
                      RotationCase{"keep 12", 12, Holding({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {}}));

// The moves of this program, the code under test linked in, counted through
// the test host's file-system hooks; with `failing`, that move fails without moving.
class GenerationShiftWithAFailingMove : public RotationFolder {
protected:
    GenerationShiftWithAFailingMove() : faults_(GetModuleHandleA(nullptr)) {}

    // Counts the moves of a shift, the only calls it makes; with `failing`, that move fails.
    int Shift(const Generations& before, int failing, bool& shifted) {
        Write(before);
        faults_.ClearCalls();
        if (failing) faults_.FailCall(failing, ERROR_ACCESS_DENIED);
        shifted = GenerationShift(6, Base()).Shift();
        faults_.Heal();
        return static_cast<int>(faults_.Calls().size());
    }

    FileSystemFaults faults_;
};

// Keep 6 with generation 2 deleted by hand: moves up, a move that finds
// nothing, and generations put back above the gap.
TEST_F(GenerationShiftWithAFailingMove, LeavesEveryGenerationAsItWasWhicheverMoveFails) {
    const Generations before = Holding({0, 1, 3, 4});
    bool shifted = false;
    int moves = Shift(before, 0, shifted);
    ASSERT_GT(moves, 0) << "the moves were not hooked";
    ASSERT_TRUE(shifted);
    ASSERT_EQ(Read(), (Generations{{1, ContentOf(0)}, {2, ContentOf(1)}, {3, ContentOf(3)}, {4, ContentOf(4)}}));
    for (int failing = 1; failing <= moves; ++failing) {
        for (int n = 1; n <= 5; ++n) DeleteFileA((Base() + std::to_string(n)).c_str());
        Shift(before, failing, shifted);
        EXPECT_FALSE(shifted) << "move " << failing << " of " << moves;
        EXPECT_EQ(Read(), before) << "move " << failing << " of " << moves;
    }
}

TEST(KeptGenerations, HoldsEveryKeepCountBetweenOneAndOneThousand) {
    EXPECT_EQ(KeptGenerations(INT_MIN), 1);
    EXPECT_EQ(KeptGenerations(0), 1);
    EXPECT_EQ(KeptGenerations(1), 1);
    EXPECT_EQ(KeptGenerations(10), 10);
    EXPECT_EQ(KeptGenerations(1000), 1000);
    EXPECT_EQ(KeptGenerations(1001), 1000);
    EXPECT_EQ(KeptGenerations(INT_MAX), 1000);
}

}  // namespace
