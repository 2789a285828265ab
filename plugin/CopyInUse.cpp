// SPDX-License-Identifier: GPL-2.0-or-later
#include "plugin/CopyInUse.h"

#include <cstring>
#include <string>

#include "text/AnsiText.h"
#include "text/FormatText.h"
#include "host/HostContext.h"
#include "host/LocalisedText.h"
#include "host/ModalBox.h"

namespace {

constexpr size_t IgnoredPathsSize = 4 * PathFieldSize;

// The section's layout, the same in every copy of this DLL.
struct CopyMark {
    char used[PathFieldSize];
    char ignored[IgnoredPathsSize];  // one path a line
};

HANDLE markSection = nullptr;
CopyMark* mark = nullptr;
bool told = false;

std::string MarkName() {
    char name[64];
    FormatText(name, "Local\\Quillvane.CopyInUse.%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    return name;
}

std::string OwnPath() {
    char path[PathFieldSize];
    DWORD length = GetModuleFileNameA(GetHostContext().moduleHandle, path, PathFieldSize);
    return length > 0 && length < PathFieldSize ? std::string(path, length) : std::string("Quillvane.dll");
}

CopyMark* MapMark(HANDLE section) {
    return static_cast<CopyMark*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(CopyMark)));
}

// Appended whole or not at all, so a full list never ends in half a path.
void RecordIgnoredCopy(CopyMark& other) {
    std::string line = OwnPath() + "\n";
    size_t used = strnlen(other.ignored, IgnoredPathsSize);
    if (used + line.size() < IgnoredPathsSize) memcpy(other.ignored + used, line.c_str(), line.size() + 1);
}

// Only a copy loaded in this process keeps the others out: a mark that names
// none (made by something else) must not leave the process without backups.
bool HeldByLoadedCopy(const CopyMark& other) {
    std::string used(other.used, strnlen(other.used, PathFieldSize - 1));
    return !used.empty() && GetModuleHandleA(used.c_str()) != nullptr;
}

// True when another copy holds the mark; this copy's path is then added to it.
bool AnotherCopyHolds(HANDLE section) {
    CopyMark* other = MapMark(section);
    if (!other) return false;
    bool held = HeldByLoadedCopy(*other);
    if (held) RecordIgnoredCopy(*other);
    UnmapViewOfFile(other);
    return held;
}

}  // namespace

bool ClaimCopyInUse() {
    if (markSection) return true;
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(CopyMark),
                                        MarkName().c_str());
    if (!section) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        bool held = AnotherCopyHolds(section);
        CloseHandle(section);
        return !held;
    }
    markSection = section;
    mark = MapMark(section);
    if (mark) CopyCut(mark->used, OwnPath().c_str());
    return true;
}

void ReleaseCopyInUse() {
    if (mark) UnmapViewOfFile(mark);
    if (markSection) CloseHandle(markSection);
    mark = nullptr;
    markSection = nullptr;
}

void TellOfIgnoredCopies(HWND owner) {
    if (told || !mark || !mark->ignored[0]) return;
    told = true;
    std::string text = std::string(LoadText(40052, "SM_TWICE")) + "\n\n" + LoadText(40053, "SM_TWICEUSED") + "\n" +
                       mark->used + "\n\n" + LoadText(40054, "SM_TWICEIGNORED") + "\n" + mark->ignored;
    ShowBox(owner, text.c_str(), MB_OK | MB_ICONWARNING);
}
