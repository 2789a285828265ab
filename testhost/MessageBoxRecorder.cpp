// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/MessageBoxRecorder.h"

#include <algorithm>

namespace {

MessageBoxRecorder* activeRecorder = nullptr;

}  // namespace

MessageBoxRecorder::MessageBoxRecorder(HMODULE module) {
    Watch(module);
    activeRecorder = this;
}

bool MessageBoxRecorder::Installed() const {
    return !hooks_.empty() &&
           std::all_of(hooks_.begin(), hooks_.end(), [](const auto& watched) { return watched.second.Installed(); });
}

bool MessageBoxRecorder::Watch(HMODULE module) {
    hooks_.emplace_back(module,
                        ImportHook(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&Intercept)));
    return hooks_.back().second.Installed();
}

void MessageBoxRecorder::Unwatch(HMODULE module) {
    for (auto watched = hooks_.begin(); watched != hooks_.end();)
        watched = watched->first == module ? hooks_.erase(watched) : watched + 1;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    // A newer recorder may have taken the pointer over, and then it must stay.
    if (activeRecorder == this) activeRecorder = nullptr;
}

int MessageBoxRecorder::Answer(UINT type) {
    // The mask drops icon and other flags: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 4,
    // MB_YESNO.
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            break;
        default:
            return IDOK;
    }
    if (answers_.empty()) return questionAnswer_;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

int __stdcall MessageBoxRecorder::Intercept(HWND owner, const char* text, const char* caption, UINT type) {
    if (!activeRecorder) return IDCANCEL;
    MessageBoxRecorder& recorder = *activeRecorder;
    BoxRecord box{owner, text ? text : "", caption ? caption : "", type, recorder.Answer(type)};
    recorder.boxes_.push_back(box);
    // The listener gets the local copy, so a Clear() or a further box made inside it cannot
    // invalidate its reference.
    if (recorder.onBox) recorder.onBox(box);
    return box.answer;
}

const char* IconName(UINT icon) {
    switch (icon) {
        case MB_ICONERROR: return "error";
        case MB_ICONQUESTION: return "question";
        case MB_ICONWARNING: return "warning";
        case MB_ICONINFORMATION: return "information";
        case 0: return "none";
        default: return "other";
    }
}

const char* ButtonsName(UINT buttons) {
    switch (buttons) {
        case MB_OK: return "OK";
        case MB_OKCANCEL: return "OK/Cancel";
        case MB_YESNO: return "Yes/No";
        case MB_YESNOCANCEL: return "Yes/No/Cancel";
        default: return "other";
    }
}

const char* AnswerName(int answer) {
    switch (answer) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "Yes";
        case IDNO: return "No";
        default: return "other";
    }
}
