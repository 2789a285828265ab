// SPDX-License-Identifier: GPL-2.0-or-later
// The clock and the median of the benchmarks.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

#include "testhost/Clock.h"

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
