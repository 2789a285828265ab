// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/HostProcess.h"

#include <algorithm>
#include <chrono>

#include "testhost/PluginLoader.h"

namespace {

// How long a host that was told to end may take to be gone.
constexpr DWORD EndingTimeoutMs = 30000;

std::string CommandLine(const std::string& executable, const std::vector<std::string>& arguments) {
    std::string line = "\"" + executable + "\"";
    // Quotes keep an argument with blanks in one piece: the arguments a b and c become "a b" "c".
    for (const std::string& argument : arguments) line += " \"" + argument + "\"";
    return line;
}

}  // namespace

HostProcess::HostProcess(const std::vector<std::string>& arguments)
    : HostProcess(BesideExecutable("QuillvaneHost.exe"), arguments) {}

HostProcess::HostProcess(const std::string& executable, const std::vector<std::string>& arguments) {
    // The TRUE makes both pipe ends inheritable, which the host needs for the write end; the read
    // end is taken out again below.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&output_, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started{};
    std::string commandLine = CommandLine(executable, arguments);
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
        process_ = started.hProcess;
        CloseHandle(started.hThread);
    }
    // Only the host holds the write end now, so the output closes when it ends.
    CloseHandle(writeEnd);
    if (process_) reader_ = std::thread([this] { ReadLines(); });
}

HostProcess::~HostProcess() {
    if (process_) {
        Kill();
        CloseHandle(process_);
    }
    // The join follows the kill, as the reader blocks in ReadFile while the host keeps the pipe
    // open, and precedes closing output_, which the reader still uses.
    if (reader_.joinable()) reader_.join();
    if (output_) CloseHandle(output_);
}

void HostProcess::ReadLines() {
    std::string pending;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(output_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        // Taken before the lock, so waiting for another thread does not delay the stamp; lines
        // completed by one chunk share it.
        double moment = Now();
        pending.append(buffer, read);
        std::lock_guard<std::mutex> lock(mutex_);
        // A chunk may end in mid-line: after "ab\r\ncd" the line ab is stored and cd stays pending
        // until its line end comes.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.emplace_back(moment, line);
        }
        arrived_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A last line without a line end counts as well.
    if (!pending.empty()) lines_.emplace_back(Now(), pending);
    outputClosed_ = true;
    arrived_.notify_all();
}

double HostProcess::ArrivalOf(const std::string& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [moment, text] : lines_)
        if (text == line) return moment;
    return -1;
}

bool HostProcess::WaitForLine(const std::string& line, DWORD timeoutMs) {
    return WaitForLines({line}, 1, timeoutMs);
}

bool HostProcess::WaitForLines(const std::vector<std::string>& wanted, size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto seen = [&] { return LinesAmongLocked(wanted).size() >= count; };
    // Repeats count: with a and b wanted, the lines a, b, a satisfy a count of 3. A closed output
    // ends the wait early, as no more lines can come, but the result still depends on the lines
    // seen.
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return seen() || outputClosed_; });
    return seen();
}

std::vector<std::string> HostProcess::LinesAmong(const std::vector<std::string>& wanted) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LinesAmongLocked(wanted);
}

// The caller must hold mutex_. It is not recursive, so calling LinesAmong from inside the wait
// would lock it twice.
std::vector<std::string> HostProcess::LinesAmongLocked(const std::vector<std::string>& wanted) const {
    std::vector<std::string> found;
    for (const auto& entry : lines_)
        if (std::find(wanted.begin(), wanted.end(), entry.second) != wanted.end()) found.push_back(entry.second);
    return found;
}

bool HostProcess::Ended() const {
    return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

bool HostProcess::Kill() {
    // TerminateProcess fails on a process that has already ended.
    bool killed = !Ended() && TerminateProcess(process_, 9);
    // TerminateProcess only starts the ending, so this waits until the process is really gone.
    WaitForSingleObject(process_, EndingTimeoutMs);
    return killed;
}

bool HostProcess::WaitForExit(DWORD timeoutMs) {
    bool ended = WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
    // The reader has seen every line once the host is gone.
    if (ended && reader_.joinable()) reader_.join();
    return ended;
}

DWORD HostProcess::ExitCode() const {
    // Stays in place when the query fails, and is also what a running process reports.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_, &code);
    return code;
}

std::string HostProcess::Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    for (const auto& entry : lines_) text += entry.second + "\n";
    return text;
}
