// SPDX-License-Identifier: GPL-2.0-or-later
// Shards let several processes share a surface; the sweep must still run
// each of its cases exactly once, whatever the number of shards.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sweep/SweepCase.h"

TEST(SweepShards, TogetherTheyRunEveryCaseOnceInOrder) {
    for (int cases : {0, 1, 7, 999, 1000, 1001}) {
        for (int shards = 1; shards <= 16; ++shards) {
            SCOPED_TRACE(std::to_string(cases) + " cases in " + std::to_string(shards) + " shards");
            std::vector<int> runs(cases, 0);
            int next = 0;
            for (int shard = 1; shard <= shards; ++shard) {
                CaseRange range = ShardCases(cases, shard, shards);
                EXPECT_EQ(range.first, next) << "shard " << shard;
                int size = range.last - range.first + 1;
                EXPECT_GE(size, cases / shards) << "shard " << shard;
                EXPECT_LE(size, cases / shards + 1) << "shard " << shard;
                for (int index = range.first; index <= range.last; ++index)
                    if (index >= 0 && index < cases) ++runs[index];
                next = range.last + 1;
            }
            EXPECT_EQ(next, cases);
            for (int index = 0; index < cases; ++index) EXPECT_EQ(runs[index], 1) << "case " << index;
        }
    }
}
