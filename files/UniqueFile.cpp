// SPDX-License-Identifier: GPL-2.0-or-later
#include "files/FileSystem.h"

#include <utility>

UniqueFile::UniqueFile(UniqueFile&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}

UniqueFile& UniqueFile::operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
        UniqueFile gone(std::move(*this));
        owner_ = std::exchange(other.owner_, nullptr);
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
}

UniqueFile::~UniqueFile() {
    try {
        Close();
    } catch (...) {
        // The handle is given up all the same.
    }
}

FileResult UniqueFile::Close() {
    if (!IsOpen()) return FileResult::Done();
    FileSystem* owner = std::exchange(owner_, nullptr);
    return owner->Close(std::exchange(handle_, INVALID_HANDLE_VALUE));
}
