// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for a user's external program: writes how it was started (its
// command line, its one argument, the DBDIR and KEEPASSDIR it inherited, and
// its process id)
// to the file named by QV_LAUNCH_RECORD, one per line, then signals the event
// named by QV_LAUNCH_EVENT so the test knows the record is complete.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Variable(const char* name) {
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return "(not set)";
    std::string value(size, '\0');
    value.resize(GetEnvironmentVariableA(name, &value[0], size));
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    FILE* record = fopen(Variable("QV_LAUNCH_RECORD").c_str(), "wb");
    if (!record) return 1;
    fprintf(record, "%s\n%s\n%s\n%s\n%lu\n", GetCommandLineA(), argc == 2 ? argv[1] : "(not one argument)",
            Variable("DBDIR").c_str(), Variable("KEEPASSDIR").c_str(), GetCurrentProcessId());
    fclose(record);
    HANDLE done = OpenEventA(EVENT_MODIFY_STATE, FALSE, Variable("QV_LAUNCH_EVENT").c_str());
    if (!done) return 1;
    SetEvent(done);
    CloseHandle(done);
    return 0;
}
