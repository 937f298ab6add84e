#pragma once
// Flash plans of the word-addressed families: guard block and loader first, then the
// decoded image in word ranges, each written and verified, with an execute between.

#include "core/Context.h"

namespace vt {

// The image whose plan keeps words 0 to 15 and 17 bytes of the device's own data.
constexpr int kPlan105Image = 105;

// The default word plan (every word-addressed image but 105).
void FlashDefaultWordPlan(Context& c);
void FlashPlan105(Context& c);

}  // namespace vt
