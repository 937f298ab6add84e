#pragma once
// A small seeded generator (SplitMix64) for whatever must be reproducible bit for bit
// on every platform: stored-image fillers and the sample assets. std::mt19937 would
// do as well, but its distributions are not portable; this needs none.

#include <cstdint>

namespace vt {

class SampleRandom {
public:
    explicit SampleRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint8_t NextByte() { return static_cast<std::uint8_t>(Next() >> 56); }

    // A value in [0, bound); bound > 0. The slight bias of the modulo does not matter here.
    std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

}  // namespace vt
