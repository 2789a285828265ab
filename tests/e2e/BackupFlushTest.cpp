// The new copy's data is on the disk before the copy is named generation 0:
// the file-system calls of a run, as the DLL imports them, show the temporary
// copy flushed before the move that names it, and a flush that fails is a
// failed copy.
#include <map>
#include <string>
#include <vector>

#include "testhost/ImportHook.h"
#include "tests/e2e/BackupFixture.h"
#include "tests/e2e/BuiltInTexts.h"

namespace {

const std::string Stem = "Backup_of_Passwords.kdb-";

// The calls of the run in order, the plug-in's own files named by what follows the stem.
std::vector<std::string> calls;
std::string baseName;
std::string database;
std::map<HANDLE, std::string> openFiles;
bool flushFails = false;

// The functions the DLL imported, called on by the recorders.
decltype(&CopyFileA) realCopyFile;
decltype(&GetFileAttributesA) realGetFileAttributes;
decltype(&CreateFileA) realCreateFile;
decltype(&FlushFileBuffers) realFlushFileBuffers;
decltype(&CloseHandle) realCloseHandle;
decltype(&MoveFileA) realMoveFile;
decltype(&MoveFileExA) realMoveFileEx;
decltype(&DeleteFileA) realDeleteFile;

std::string Named(const char* path) {
    std::string name = path;
    if (name == database) return "database";
    return name.compare(0, baseName.size(), baseName) == 0 ? name.substr(baseName.size()) : name;
}

void Record(const char* function, const char* path, const char* to = nullptr) {
    calls.push_back(std::string(function) + " " + Named(path) + (to ? " -> " + Named(to) : ""));
}

BOOL __stdcall RecordedCopyFile(const char* from, const char* to, BOOL failIfExists) {
    Record("CopyFileA", from, to);
    return realCopyFile(from, to, failIfExists);
}
DWORD __stdcall RecordedGetFileAttributes(const char* path) {
    Record("GetFileAttributesA", path);
    return realGetFileAttributes(path);
}
HANDLE __stdcall RecordedCreateFile(const char* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* security,
                                    DWORD disposition, DWORD flags, HANDLE templateFile) {
    Record("CreateFileA", path);
    HANDLE file =
        realCreateFile(path, access, sharing, security, disposition, flags, templateFile);
    if (file != INVALID_HANDLE_VALUE) openFiles[file] = Named(path);
    return file;
}
BOOL __stdcall RecordedFlushFileBuffers(HANDLE file) {
    calls.push_back("FlushFileBuffers " + openFiles[file]);
    if (!flushFails) return realFlushFileBuffers(file);
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL __stdcall RecordedCloseHandle(HANDLE handle) {
    auto open = openFiles.find(handle);
    if (open != openFiles.end()) {
        calls.push_back("CloseHandle " + open->second);
        openFiles.erase(open);
    }
    return realCloseHandle(handle);
}
BOOL __stdcall RecordedMoveFile(const char* from, const char* to) {
    Record("MoveFileA", from, to);
    return realMoveFile(from, to);
}
BOOL __stdcall RecordedMoveFileEx(const char* from, const char* to, DWORD flags) {
    Record("MoveFileExA", from, to);
    return realMoveFileEx(from, to, flags);
}
BOOL __stdcall RecordedDeleteFile(const char* path) {
    Record("DeleteFileA", path);
    return realDeleteFile(path);
}

class BackupFileCalls : public BackupOfThreeGenerations {
protected:
    void SetUp() override {
        BackupOfThreeGenerations::SetUp();
        baseName = copies + "\\" + Stem;
        database = databasePath;
        calls.clear();
        openFiles.clear();
        flushFails = false;
    }

    void TearDown() override {
        // The hooks patch the DLL's import table: undone before the unload.
        hooks.clear();
        BackupFixture::TearDown();
    }

    void StartRecording() {
        ASSERT_NO_FATAL_FAILURE(Start());
        Hook("CopyFileA", realCopyFile, &RecordedCopyFile);
        Hook("GetFileAttributesA", realGetFileAttributes, &RecordedGetFileAttributes);
        Hook("CreateFileA", realCreateFile, &RecordedCreateFile);
        Hook("FlushFileBuffers", realFlushFileBuffers, &RecordedFlushFileBuffers);
        Hook("CloseHandle", realCloseHandle, &RecordedCloseHandle);
        Hook("MoveFileA", realMoveFile, &RecordedMoveFile);
        Hook("MoveFileExA", realMoveFileEx, &RecordedMoveFileEx);
        Hook("DeleteFileA", realDeleteFile, &RecordedDeleteFile);
        for (const ImportHook& hook : hooks) ASSERT_TRUE(hook.Installed());
    }

    template <class Function>
    void Hook(const char* name, Function& real, Function recorded) {
        hooks.emplace_back(loader.Module(), "kernel32.dll", name, reinterpret_cast<void*>(recorded));
        real = reinterpret_cast<Function>(hooks.back().Original());
    }

    std::vector<ImportHook> hooks;
};

TEST_F(BackupFileCalls, TemporaryCopyIsFlushedBeforeTheMoveThatNamesIt) {
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    Save();
    EXPECT_EQ(calls, (std::vector<std::string>{"CopyFileA database -> new.quillvane-tmp",
                                               "GetFileAttributesA new.quillvane-tmp",
                                               "CreateFileA new.quillvane-tmp",
                                               "FlushFileBuffers new.quillvane-tmp",
                                               "CloseHandle new.quillvane-tmp",
                                               "MoveFileA 2 -> old.quillvane-tmp",
                                               "MoveFileA 1 -> 2",
                                               "MoveFileA 0 -> 1",
                                               "MoveFileExA new.quillvane-tmp -> 0",
                                               "DeleteFileA old.quillvane-tmp"}));
    EXPECT_EQ(ReadFile(copies + "\\" + Stem + "0"), ReadFile(databasePath));
}

TEST_F(BackupFileCalls, FailedFlushLeavesEveryGenerationAndReportsTheFailedCopy) {
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    flushFails = true;
    BackUpNow();
    EXPECT_EQ(Events(), (std::vector<std::string>{StatusEvent(BuiltIn(40016)),
                                                  ErrorBoxEvent(CopyFailedText(copies + "\\" + Stem + "0")),
                                                  StatusEvent(BuiltIn(40013)), WarningBoxEvent(BuiltIn(40013))}));
    EXPECT_EQ(ReadFolder(copies), before);
}

}  // namespace
