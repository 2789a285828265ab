// SPDX-License-Identifier: GPL-2.0-or-later
// Linked into the checked DLL only: every block its C++ code allocates has
// guard bytes before and after it, checked when the block is freed, so a
// write past either end stops the process in the case that made it, instead
// of passing unnoticed in a block that lives only for a moment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t GuardSize = 16;  // keeps the block as aligned as malloc's
constexpr unsigned char GuardByte = 0xFD;
constexpr unsigned char FreedByte = 0xDD;

void* Guarded(size_t size) {
    if (size == 0) size = 1;
    auto* base = static_cast<unsigned char*>(malloc(size + 2 * GuardSize));
    if (!base) return nullptr;
    memcpy(base, &size, sizeof size);
    memset(base + sizeof size, GuardByte, GuardSize - sizeof size);
    memset(base + GuardSize + size, GuardByte, GuardSize);
    return base + GuardSize;
}

bool Intact(const unsigned char* guard, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (guard[i] != GuardByte) return false;
    return true;
}

void Release(void* block) {
    if (!block) return;
    unsigned char* base = static_cast<unsigned char*>(block) - GuardSize;
    size_t size;
    memcpy(&size, base, sizeof size);
    if (!Intact(base + sizeof size, GuardSize - sizeof size) || !Intact(base + GuardSize + size, GuardSize)) {
        fputs("checked DLL: a heap block was written past one of its ends\n", stderr);
        fflush(stderr);
        __builtin_trap();
    }
    // A freed block read again shows as 0xDD, not as the text it held.
    memset(base, FreedByte, size + 2 * GuardSize);
    free(base);
}

}  // namespace

void* operator new(size_t size) {
    if (void* block = Guarded(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Guarded(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Guarded(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Release(block);
}
