// SPDX-License-Identifier: GPL-2.0-or-later
// %NAME% expansion against the real process environment.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/ExpandVariables.h"

namespace {

// Runs ExpandVariables over a table of inputs and checks that set variables are replaced in one
// pass while everything else stays as typed. The table's variables are set once for the whole
// suite and removed after it, since they live in the process environment. Two further tests change
// a variable between calls and insert a value of 5003 characters.
struct ExpansionCase {
    const char* input;
    const char* expected;
};

void PrintTo(const ExpansionCase& c, std::ostream* out) {
    *out << '"' << c.input << "\" -> \"" << c.expected << '"';
}

class ExpandVariablesTest : public ::testing::TestWithParam<ExpansionCase> {
protected:
    static void SetUpTestSuite() {
        SetEnvironmentVariableA("DBDIR", "C:\\Data");
        SetEnvironmentVariableA("QV_A", "x");
        SetEnvironmentVariableA("QV_B", "y");
        // An empty value still counts as set, so its reference vanishes: "C:%QV_EMPTY%\\bak"
        // becomes "C:\\bak". A null value, as for QV_NOSUCH below, removes the variable, and its
        // reference stays.
        SetEnvironmentVariableA("QV_EMPTY", "");
        // The value looks like a reference itself; the result must stay "%QV_B%" and not become
        // "y", because inserted text is not scanned again.
        SetEnvironmentVariableA("QV_REFERENCE", "%QV_B%");
        SetEnvironmentVariableA("QV_NOSUCH", nullptr);
    }
    static void TearDownTestSuite() {
        for (const char* name : {"DBDIR", "QV_A", "QV_B", "QV_EMPTY", "QV_REFERENCE"})
            SetEnvironmentVariableA(name, nullptr);
    }
};

TEST_P(ExpandVariablesTest, ExpandsInOnePassFromLeftToRight) {
    EXPECT_EQ(ExpandVariables(GetParam().input), GetParam().expected);
}

// In "%QV_A%QV_B%" the second percent sign closes the first reference and cannot open another, so
// "x" is followed by "QV_B%" unchanged. In "%QV_NOSUCH%%QV_A%" the unknown reference is passed
// over with both its signs, and the next one still gives "x".
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandVariablesTest,
    ::testing::Values(ExpansionCase{"", ""},
                      ExpansionCase{"C:\\Backups", "C:\\Backups"},
                      ExpansionCase{"%DBDIR%\\Backups", "C:\\Data\\Backups"},
                      ExpansionCase{"%dbdir%\\Backups", "C:\\Data\\Backups"},
                      ExpansionCase{"%NOSUCH%\\x", "%NOSUCH%\\x"},
                      ExpansionCase{"%QV_NOSUCH%\\x", "%QV_NOSUCH%\\x"},
                      ExpansionCase{"%%", "%%"},
                      ExpansionCase{"100%%", "100%%"},
                      ExpansionCase{"abc%", "abc%"},
                      ExpansionCase{"a%b\\c", "a%b\\c"},
                      ExpansionCase{"%QV_A%%QV_B%", "xy"},
                      ExpansionCase{"%QV_A%QV_B%", "xQV_B%"},
                      ExpansionCase{"C:%QV_EMPTY%\\bak", "C:\\bak"},
                      ExpansionCase{"%QV_REFERENCE%", "%QV_B%"},
                      ExpansionCase{"%QV_A%\\%QV_NOSUCH%", "x\\%QV_NOSUCH%"},
                      ExpansionCase{"%QV_NOSUCH%%QV_A%", "%QV_NOSUCH%x"},
                      ExpansionCase{"%qv_a%-%Qv_B%", "x-y"},
                      ExpansionCase{"%not a name%", "%not a name%"}));

TEST(ExpandVariables, VariableSetByThePlugInProcessIsFoundAtOnce) {
    SetEnvironmentVariableA("QV_LATE", "first");
    EXPECT_EQ(ExpandVariables("%QV_LATE%"), "first");
    // Changing the value between two calls shows that each call looks the variable up anew.
    SetEnvironmentVariableA("QV_LATE", "second");
    EXPECT_EQ(ExpandVariables("%QV_LATE%"), "second");
    SetEnvironmentVariableA("QV_LATE", nullptr);
    EXPECT_EQ(ExpandVariables("%QV_LATE%"), "%QV_LATE%");
}

TEST(ExpandVariables, ValueLongerThanAnyPathFieldIsInsertedWhole) {
    std::string value(5000, 'v');
    value += "end";
    SetEnvironmentVariableA("QV_LONG", value.c_str());
    EXPECT_EQ(ExpandVariables("<%QV_LONG%>"), "<" + value + ">");
    SetEnvironmentVariableA("QV_LONG", nullptr);
}

}  // namespace
