// Two spellings of one folder.
#pragma once

#include <string>

// Equal without regard to letter case and to trailing backslashes, as the
// file system compares names: "B", "B\" and "b" are one folder.
bool IsSameFolder(const std::string& first, const std::string& second);
