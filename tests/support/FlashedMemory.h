#pragma once
// Which bytes of device memory a flash plan writes, and whether a flashed device holds
// its image. Shared by the flash tests and the fault campaign; no test framework here.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vt::test {

// The bytes of image 105's device that survive the flash: word 16's first byte, words 24 to 31.
constexpr bool CarriedOver(int imageId, std::size_t index) {
    return imageId == 105 && (index == 32 || (index >= 48 && index < 64));
}

// The first byte the plan of image `imageId` writes; it writes every byte from there to
// the end of memory, but for the bytes CarriedOver keeps.
constexpr std::size_t FirstWrittenByte(int imageId) {
    switch (imageId) {
    case 105:
        return 32;
    case 106:
    case 107:
        return 3072;
    case 300:
    case 301:
    case 302:
        return 2048;
    default:
        return 0;  // the default word plan writes all of memory
    }
}

constexpr bool PlanWrites(int imageId, std::size_t index) {
    return index >= FirstWrittenByte(imageId) && !CarriedOver(imageId, index);
}

// The device holds `image` over every byte the plan writes, and its own bytes (`before`
// the flash) elsewhere.
inline bool HoldsImage(std::span<const std::uint8_t> memory, std::span<const std::uint8_t> before,
                       std::span<const std::uint8_t> image, int imageId) {
    if (memory.size() != before.size() || memory.size() != image.size()) return false;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        if (memory[i] != (PlanWrites(imageId, i) ? image[i] : before[i])) return false;
    }
    return true;
}

}  // namespace vt::test
