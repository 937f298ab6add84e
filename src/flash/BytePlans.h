#pragma once
// Flash plans of the byte-addressed families: the decoded image from a start address
// to its end, written in 64-byte blocks, then read back in 16-byte blocks.

#include <cstdint>

#include "core/Context.h"

namespace vt {

struct BytePlan {
    std::int16_t firstImage, lastImage;  // the images it flashes
    std::int16_t start;                  // first byte address written and verified
    std::int16_t writeEnd;               // last 64-byte block
    std::int16_t verifyEnd;              // last 16-byte block
    double progressMax;                  // twice the region: write half, then verify half
};

// The plan that flashes image `imageId`; none for a word-addressed image.
const BytePlan* FindBytePlan(int imageId);
// Leaves OperationResult as the last engine set it (0, -1 or -2) and has shown the
// failure message, if any.
void RunBytePlan(Context& c, const BytePlan& plan);

}  // namespace vt
