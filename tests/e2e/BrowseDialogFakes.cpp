// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/BrowseDialogFakes.h"

#include <algorithm>
#include <cstring>

namespace {

BrowseDialogFakes* active = nullptr;

// A filter is a row of zero-terminated strings closed by an extra zero, so an ordinary string copy
// would stop after the first. The loop halts at the first of two adjacent zeros and the 2 added
// takes in both: "A\0*\0\0" halts at index 3 and gives 5 bytes. Null gives an empty string.
std::string FilterBytes(const char* filter) {
    if (!filter) return std::string();
    const char* end = filter;
    while (end[0] || end[1]) ++end;
    return std::string(filter, end + 2);
}

}  // namespace

BrowseDialogFakes::BrowseDialogFakes(HMODULE plugin)
    : browseHook_(plugin, "shell32.dll", "SHBrowseForFolderA", reinterpret_cast<void*>(&BrowseForFolder)),
      pathHook_(plugin, "shell32.dll", "SHGetPathFromIDListA", reinterpret_cast<void*>(&PathFromItem)),
      freeHook_(plugin, "ole32.dll", "CoTaskMemFree", reinterpret_cast<void*>(&FreeTaskMemory)),
      openHook_(plugin, "comdlg32.dll", "GetOpenFileNameA", reinterpret_cast<void*>(&OpenFileName)) {
    active = this;
}

BrowseDialogFakes::~BrowseDialogFakes() {
    // Destroying an older object must not disconnect a newer one that has taken over the pointer.
    if (active == this) active = nullptr;
}

bool BrowseDialogFakes::Installed() const {
    return browseHook_.Installed() && pathHook_.Installed() && freeHook_.Installed() && openHook_.Installed();
}

void BrowseDialogFakes::ChooseFolder(std::string path) {
    folderAnswer_ = FolderAnswer::Path;
    folder_ = std::move(path);
}

void BrowseDialogFakes::ChooseItemWithoutPath() {
    folderAnswer_ = FolderAnswer::NoPath;
}

void BrowseDialogFakes::CancelFolder() {
    folderAnswer_ = FolderAnswer::Cancel;
}

void BrowseDialogFakes::ChooseFile(std::string path) {
    fileChosen_ = true;
    file_ = std::move(path);
}

void BrowseDialogFakes::CancelFile() {
    fileChosen_ = false;
}

LPITEMIDLIST __stdcall BrowseDialogFakes::BrowseForFolder(LPBROWSEINFOA browse) {
    BrowseDialogFakes& fakes = *active;
    // The title is copied and other pointers are kept only as present or absent, since the
    // caller's structure need not outlive the call.
    fakes.folderRequests_.push_back({browse->hwndOwner, browse->pidlRoot != nullptr,
                                     browse->lpszTitle ? browse->lpszTitle : "", browse->ulFlags,
                                     browse->lpfn != nullptr});
    // Runs after the request is recorded and before the answer is read, so the callback can see
    // this request and still choose its answer.
    if (fakes.onRequest) fakes.onRequest();
    if (fakes.folderAnswer_ == FolderAnswer::Cancel) return nullptr;
    // An empty item list, allocated as the shell allocates its items.
    auto* item = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(sizeof(USHORT)));
    item->mkid.cb = 0;
    // The caller now owns the memory; the pointer is kept only to recognise the item later.
    fakes.items_.push_back(item);
    ++fakes.itemsGiven_;
    return item;
}

BOOL __stdcall BrowseDialogFakes::PathFromItem(LPCITEMIDLIST item, LPSTR path) {
    BrowseDialogFakes& fakes = *active;
    bool known = std::find(fakes.items_.begin(), fakes.items_.end(), item) != fakes.items_.end();
    // As the shell does for an item that is no file-system folder.
    path[0] = '\0';
    // A freed item is no longer in the list, so looking up its path after the free fails.
    if (!known || fakes.folderAnswer_ != FolderAnswer::Path) return FALSE;
    strcpy(path, fakes.folder_.c_str());
    return TRUE;
}

void __stdcall BrowseDialogFakes::FreeTaskMemory(void* memory) {
    BrowseDialogFakes& fakes = *active;
    auto given = std::find(fakes.items_.begin(), fakes.items_.end(), memory);
    if (given != fakes.items_.end()) {
        // Struck off before the memory is released, because a later allocation may get the same
        // address. Memory not handed out here is still freed but not counted.
        fakes.items_.erase(given);
        ++fakes.itemsFreed_;
    }
    CoTaskMemFree(memory);
}

BOOL __stdcall BrowseDialogFakes::OpenFileName(LPOPENFILENAMEA open) {
    BrowseDialogFakes& fakes = *active;
    fakes.fileRequests_.push_back({open->lStructSize, open->hwndOwner, FilterBytes(open->lpstrFilter),
                                   open->lpstrCustomFilter != nullptr, open->nFilterIndex,
                                   open->lpstrFile ? open->lpstrFile : "", open->nMaxFile,
                                   open->lpstrFileTitle != nullptr, open->lpstrInitialDir != nullptr,
                                   open->lpstrTitle != nullptr, open->Flags, open->lpstrDefExt != nullptr,
                                   open->lpfnHook != nullptr, open->lpTemplateName != nullptr});
    if (fakes.onRequest) fakes.onRequest();
    if (!fakes.fileChosen_) return FALSE;
    // nMaxFile counts the closing zero, which strncpy leaves out when the path fills the space.
    // With a buffer of 4, "C:\ab" becomes "C:\" and the zero goes to index 3.
    strncpy(open->lpstrFile, fakes.file_.c_str(), open->nMaxFile - 1);
    open->lpstrFile[open->nMaxFile - 1] = '\0';
    return TRUE;
}
