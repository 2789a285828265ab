// SPDX-License-Identifier: GPL-2.0-or-later
// Replaces one imported function of a loaded module by patching its import
// address table, so a test can answer a Win32 call made by the plug-in.
#pragma once

#include <windows.h>

class ImportHook {
public:
    ImportHook() = default;
    ImportHook(HMODULE module, const char* dllName, const char* function, void* replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ImportHook(ImportHook&& other) noexcept;
    ImportHook& operator=(ImportHook&& other) noexcept;
    ~ImportHook();

    bool Installed() const { return slot_ != nullptr; }
    // The function the module imported before the patch.
    void* Original() const { return original_; }

private:
    void Restore();
    void** slot_ = nullptr;
    void* original_ = nullptr;
};
