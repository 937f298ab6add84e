#pragma once
// Format constants shared with the devices' firmware and the stored images. They are
// part of the data formats, not secrets: changing one breaks every device and image.

#include <cstdint>

namespace vt {

// IdentityDescramble: XOR with the first constant, rotate right by one bit, XOR with
// the second. Applied to the identity and version bytes a device returns and to the
// version byte inside a decoded image.
constexpr std::uint8_t kDescrambleFirst = 0x5A;
constexpr std::uint8_t kDescrambleSecond = 0xC3;

// Start value of the running key of the stored-image decoder.
constexpr std::uint8_t ImageKeySeed = 0x37;

constexpr std::uint8_t IdentityDescramble(std::uint8_t stored) {
    const auto x = static_cast<std::uint8_t>(stored ^ kDescrambleFirst);
    const auto rotated = static_cast<std::uint8_t>((x >> 1) | (x << 7));
    return static_cast<std::uint8_t>(rotated ^ kDescrambleSecond);
}

// The inverse, for whatever writes identity bytes: sample images, the emulated device.
constexpr std::uint8_t IdentityScramble(std::uint8_t plain) {
    const auto x = static_cast<std::uint8_t>(plain ^ kDescrambleSecond);
    const auto rotated = static_cast<std::uint8_t>((x << 1) | (x >> 7));
    return static_cast<std::uint8_t>(rotated ^ kDescrambleFirst);
}

static_assert(IdentityDescramble(IdentityScramble(0x24)) == 0x24);

}  // namespace vt
