// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-ins for the shell's folder browser and the common file-open dialog as
// Quillvane.dll imports them: they record what the plug-in asks for and answer
// as a user would, with a chosen path or a Cancel.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "testhost/ImportHook.h"

struct FolderRequest {
    HWND owner;
    bool hasRoot;
    std::string title;
    UINT flags;
    bool hasCallback;
};

struct FileRequest {
    DWORD structSize;
    HWND owner;
    std::string filter;  // every byte up to and including the closing double zero
    bool hasCustomFilter;
    DWORD filterIndex;
    std::string initialFile;
    DWORD fileBufferSize;
    bool hasFileTitle;
    bool hasInitialDir;
    bool hasTitle;
    DWORD flags;
    bool hasDefaultExtension;
    bool hasHook;
    bool hasTemplate;
};

class BrowseDialogFakes {
public:
    explicit BrowseDialogFakes(HMODULE plugin);
    ~BrowseDialogFakes();
    BrowseDialogFakes(const BrowseDialogFakes&) = delete;
    BrowseDialogFakes& operator=(const BrowseDialogFakes&) = delete;

    bool Installed() const;

    // The answer of the next folder browse; Cancel until one is chosen.
    void ChooseFolder(std::string path);
    // An item such as a printer: chosen, but without a file-system path.
    void ChooseItemWithoutPath();
    void CancelFolder();
    // The answer of the next file-open dialog; Cancel until one is chosen.
    void ChooseFile(std::string path);
    void CancelFile();

    const std::vector<FolderRequest>& FolderRequests() const { return folderRequests_; }
    const std::vector<FileRequest>& FileRequests() const { return fileRequests_; }
    // Called as each browse dialog is asked for, before it answers.
    std::function<void()> onRequest;
    // Items the browser handed out and the plug-in did not free.
    int ItemsNotFreed() const { return itemsGiven_ - itemsFreed_; }

    static LPITEMIDLIST __stdcall BrowseForFolder(LPBROWSEINFOA browse);
    static BOOL __stdcall PathFromItem(LPCITEMIDLIST item, LPSTR path);
    static void __stdcall FreeTaskMemory(void* memory);
    static BOOL __stdcall OpenFileName(LPOPENFILENAMEA open);

private:
    enum class FolderAnswer { Cancel, Path, NoPath };

    ImportHook browseHook_;
    ImportHook pathHook_;
    ImportHook freeHook_;
    ImportHook openHook_;
    FolderAnswer folderAnswer_ = FolderAnswer::Cancel;
    std::string folder_;
    bool fileChosen_ = false;
    std::string file_;
    std::vector<FolderRequest> folderRequests_;
    std::vector<FileRequest> fileRequests_;
    std::vector<void*> items_;
    int itemsGiven_ = 0;
    int itemsFreed_ = 0;
};
