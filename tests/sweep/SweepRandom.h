// SPDX-License-Identifier: GPL-2.0-or-later
// A small deterministic generator (splitmix64) of its own, so the same seed
// gives the same cases with every standard library, and a case can be made
// again from its own seed without the cases before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SweepRandom {
public:
    explicit SweepRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // From 0 to count - 1.
    size_t Below(size_t count) { return count ? static_cast<size_t>(Next() % count) : 0; }
    // From low to high, both included.
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<size_t>(high - low) + 1)); }
    bool OneIn(size_t count) { return Below(count) == 0; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }
    std::string Text(size_t length, const std::string& alphabet) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += alphabet[Below(alphabet.size())];
        return text;
    }
    // Every byte value, the zero byte included.
    std::string Bytes(size_t length) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(Next() & 0xFF);
        return bytes;
    }

private:
    uint64_t state_;
};

// The seed of one case: the sweep's seed, the surface and the case's number.
inline uint64_t CaseSeed(uint64_t sweepSeed, const std::string& surface, int index) {
    uint64_t mixed = sweepSeed;
    for (unsigned char c : surface) mixed = (mixed ^ c) * 0x100000001B3ull;
    SweepRandom random(mixed ^ (static_cast<uint64_t>(index) << 20));
    return random.Next();
}
