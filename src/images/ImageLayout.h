#pragma once
// Where a decoded image keeps the bytes that identification reads. The devices, the
// sample images and the emulated device all follow this map.
//
// Word-addressed devices (4096 words; bytes 2w and 2w + 1 are word w): the identity
// block is part of the image, at word 16. Each value is stored scrambled
// (IdentityScramble) in the low byte of its word:
//   byte 32 type byte, 34 firmware version, 36 CPU code (14 or less), 38 a fourth
//   identity byte; 33, 35, 37 and 39 are not used.
//
// Byte-addressed devices: the identity block lies at byte addresses 16, 18 and 20,
// below the region the flash plans write, so it belongs to the device, not to the
// image. The image carries its version at byte 2 x words - 2 and a marker in its
// last byte, both scrambled.

#include <cstddef>
#include <cstdint>

namespace vt::layout {

constexpr std::size_t kIdentityTypeIndex = 32;
constexpr std::size_t kIdentityVersionIndex = 34;
constexpr std::size_t kIdentityCpuIndex = 36;
constexpr std::size_t kIdentityExtraIndex = 38;

// Byte addresses of the identity block on a byte-addressed device.
constexpr std::size_t kDeviceTypeAddress = 16;
constexpr std::size_t kDeviceVersionAddress = 18;
constexpr std::size_t kDeviceCpuAddress = 20;

// Plain value of the last byte of a byte-addressed image.
constexpr std::uint8_t kEndMarker = 14;

constexpr std::size_t EndVersionIndex(std::size_t wordCount) { return 2 * wordCount - 2; }
constexpr std::size_t EndMarkerIndex(std::size_t wordCount) { return 2 * wordCount - 1; }

// CPU codes above this one are byte-addressed; 13 is a CPU that cannot be flashed.
constexpr std::uint8_t kLastWordAddressedCpu = 14;
constexpr std::uint8_t kUnflashableCpu = 13;

}  // namespace vt::layout
