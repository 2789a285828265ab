// SPDX-License-Identifier: GPL-2.0-or-later
#include "testhost/ImportHook.h"

#include <cstring>
#include <utility>

namespace {

// The import table may lie on a read-only page, so the page is made writable for the store and
// then gets its former protection back.
void WriteSlot(void** slot, void* value) {
    DWORD oldProtection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
}

void** FindImportSlot(HMODULE module, const char* dllName, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
        if (_stricmp(reinterpret_cast<char*>(base + desc->Name), dllName) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

ImportHook::ImportHook(HMODULE module, const char* dllName, const char* function, void* replacement) {
    slot_ = module ? FindImportSlot(module, dllName, function) : nullptr;
    if (!slot_) return;
    // Saved before the write, as the slot is the only place this pointer is read from.
    original_ = *slot_;
    WriteSlot(slot_, replacement);
}

ImportHook::ImportHook(ImportHook&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)), original_(std::exchange(other.original_, nullptr)) {}

ImportHook& ImportHook::operator=(ImportHook&& other) noexcept {
    if (this != &other) {
        // Undoes this hook's own patch first; once the slot is replaced, nothing could restore it.
        Restore();
        slot_ = std::exchange(other.slot_, nullptr);
        original_ = std::exchange(other.original_, nullptr);
    }
    return *this;
}

ImportHook::~ImportHook() {
    Restore();
}

void ImportHook::Restore() {
    if (slot_) WriteSlot(slot_, original_);
    slot_ = nullptr;
}
