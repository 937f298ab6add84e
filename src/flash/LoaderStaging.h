#pragma once
// Preparing a word-addressed device for its firmware: a guard pattern written into the
// last block of memory and read back, then a loader written, verified and started.

#include <array>
#include <cstdint>

#include "core/Context.h"
#include "flash/BlockEngines.h"

namespace vt {

// Patterns the devices' firmware and loaders expect at word address 4092.
constexpr std::array<std::uint8_t, 8> GuardPatternA{0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0x0F, 0xF0};
constexpr std::array<std::uint8_t, 8> GuardPatternB{0x5A, 0xA5, 0x3C, 0xC3, 0x69, 0x96, 0xF0, 0x0F};
constexpr std::uint32_t kGuardWordAddress = 4092;

struct LoaderVariant {
    const std::array<std::uint8_t, 8>& guardPattern;
    int loaderImageId;
    WordRange words;  // the loader image starts at the range's first block
};

// Variant A serves the default word plan, variant B the plan for image 105.
inline const LoaderVariant kLoaderA{GuardPatternA, 1, {32, 356, 0}};
inline const LoaderVariant kLoaderB{GuardPatternB, 2, {2560, 3036, 0}};

// On failure: shows its message box and sets OperationResult to -1.
void WriteGuardBlock(Context& c, const LoaderVariant& variant);
// Leaves the loader image in ImageBuffer. On failure: message box, OperationResult -1.
void StageLoader(Context& c, const LoaderVariant& variant);

}  // namespace vt
