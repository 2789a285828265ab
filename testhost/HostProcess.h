// SPDX-License-Identifier: GPL-2.0-or-later
// QuillvaneHost.exe as a process of its own, whose output is read line by
// line as it comes, each line stamped with the moment it arrived, so that a
// test can follow a backup run and end the host outright in the middle of it.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testhost/Clock.h"


class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& arguments);
    // Another copy of the host, such as one beside a different DLL.
    HostProcess(const std::string& executable, const std::vector<std::string>& arguments);
    // A host still running is ended the hard way.
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    // When `line` arrived (the first time), or a negative value when it has not.
    double ArrivalOf(const std::string& line) const;
    // Waits until `line` arrives; false when the host ended or the time ran out first.
    bool WaitForLine(const std::string& line, DWORD timeoutMs);
    // Waits until the lines that are one of `wanted` have arrived `count` times in all.
    bool WaitForLines(const std::vector<std::string>& wanted, size_t count, DWORD timeoutMs);
    // The lines that are one of `wanted`, in the order they arrived.
    std::vector<std::string> LinesAmong(const std::vector<std::string>& wanted) const;
    bool Ended() const;
    // TerminateProcess, as a crash or the task manager ends a process: no code
    // of the host runs any more.  False when the host had already ended.
    bool Kill();
    // False when the host had not ended when the time ran out.
    bool WaitForExit(DWORD timeoutMs);
    DWORD ExitCode() const;
    // Everything the host printed up to now.
    std::string Output() const;

private:
    void ReadLines();
    std::vector<std::string> LinesAmongLocked(const std::vector<std::string>& wanted) const;

    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<double, std::string>> lines_;
    bool outputClosed_ = false;
};
