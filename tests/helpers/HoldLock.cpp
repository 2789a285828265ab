// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for another KeePass's run in the lock tests: holds a folder's
// lock file as a run does (no sharing, deleted when closed), sets the named
// event once it holds it, and lets go after the time given.
//   hold_lock.exe LOCKFILE MILLISECONDS EVENT
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HANDLE lock = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return 1;
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (held) SetEvent(held);
    Sleep(static_cast<DWORD>(atol(argv[2])));
    CloseHandle(lock);
    return 0;
}
