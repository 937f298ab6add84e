#pragma once
// Flash plans of the word-addressed families: guard block and loader first, then the
// decoded image in word ranges, each written and verified, with an execute between.

#include "core/Context.h"

namespace vt {

// The default word plan (every word-addressed image but 105).
void FlashDefaultWordPlan(Context& c);
// Words 3072 to 4092, then the execute command and a hello to see the device answer.
void FlashUpperRange(Context& c);
// Purge, then words 0 to 3068.
void FlashLowerRange(Context& c);
// The plan for image 105: keeps words 0 to 15 and 17 bytes of the device's own data.
void FlashPlan105(Context& c);

}  // namespace vt
