// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/sweep/HeapCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

std::vector<HANDLE> CorruptHeaps() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::vector<HANDLE> corrupt;
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr)) corrupt.push_back(heap);
    return corrupt;
}

namespace {

// Under the heap-checking run (QV_HEAP_VALIDATE set) every test program that
// links this file checks the heaps after each test and names the test after
// which one was found corrupt; the run's wrapper fails on that line.
class HeapCheckAfterEachTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        for (HANDLE heap : CorruptHeaps()) {
            fprintf(stderr, "heap check: heap %p corrupt after %s.%s\n", heap, test.test_suite_name(), test.name());
            fflush(stderr);
        }
    }
};

const bool heapCheckInstalled = [] {
    if (!getenv("QV_HEAP_VALIDATE")) return false;
    ::testing::UnitTest::GetInstance()->listeners().Append(new HeapCheckAfterEachTest);
    return true;
}();

}  // namespace
