// SPDX-License-Identifier: GPL-2.0-or-later
// Replacing %NAME% references with values from the process environment.
#pragma once

#include <string>

std::string ExpandVariables(const char* text);
