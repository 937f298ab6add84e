#pragma once
// The flash plans that FlashDevice picks from by image id. Word-addressed families
// (WordPlans.cpp): guard block and loader first, then the decoded image in word ranges,
// each written and verified, with an execute between. Byte-addressed families
// (BytePlans.cpp): the decoded image from a start address to its end, written in
// 64-byte blocks, then read back in 16-byte blocks.

#include <cstdint>

#include "core/Context.h"

namespace vt {

// The image whose plan keeps words 0 to 15 and 17 bytes of the device's own data.
constexpr int kPlan105Image = 105;

// The default word plan (every word-addressed image but 105): guard block, loader,
// then FlashUpperRange and FlashLowerRange.
void FlashDefaultWordPlan(Context& c);
// Words 3072 to 4092, then the execute command and a hello to see the device answer.
void FlashUpperRange(Context& c);
// Purge, then words 0 to 3068.
void FlashLowerRange(Context& c);
void FlashPlan105(Context& c);

// The byte plans, one per row of the table below; each leaves OperationResult as the
// last engine set it (0, -1 or -2) and has shown the failure message, if any.
void FlashPlan106(Context& c);
void FlashPlan300(Context& c);
void FlashPlan107(Context& c);

struct BytePlan {
    std::int16_t firstImage, lastImage;  // the images it flashes
    std::int16_t start;                  // first byte address written and verified
    std::int16_t writeEnd;               // last 64-byte block
    std::int16_t verifyEnd;              // last 16-byte block
    double progressMax;                  // twice the region: write half, then verify half
    void (*procedure)(Context&);         // the plan's own procedure, which runs this row
};

// The byte plan that flashes image `imageId`; none for a word-addressed image.
const BytePlan* FindBytePlan(int imageId);
// What each byte plan's procedure does with its row.
void RunBytePlan(Context& c, const BytePlan& plan);

}  // namespace vt
