// SPDX-License-Identifier: GPL-2.0-or-later
// Takes over MessageBoxA as imported by one module, or several (two copies of
// the plug-in in one host): records every box they show and answers it at
// once, so no box ever waits for a person.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testhost/ImportHook.h"

struct BoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;

    UINT Icon() const { return type & MB_ICONMASK; }
    UINT Buttons() const { return type & MB_TYPEMASK; }
};

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(HMODULE module);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    bool Installed() const;
    // Records the boxes of one more module too; false when its import cannot be taken over.
    bool Watch(HMODULE module);
    // Gives the module its own import back: before it is unloaded.
    void Unwatch(HMODULE module);
    // The answer to the next box with more than one button.
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // The answer to questions when none is queued; IDYES at first.
    void SetQuestionAnswer(int answer) { questionAnswer_ = answer; }
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }
    void Clear() { boxes_.clear(); }
    // Called with each box as it is answered.
    std::function<void(const BoxRecord&)> onBox;

    static int __stdcall Intercept(HWND owner, const char* text, const char* caption, UINT type);

private:
    int Answer(UINT type);

    std::vector<std::pair<HMODULE, ImportHook>> hooks_;
    std::deque<int> answers_;
    int questionAnswer_ = IDYES;
    std::vector<BoxRecord> boxes_;
};

const char* IconName(UINT icon);
const char* ButtonsName(UINT buttons);
const char* AnswerName(int answer);
