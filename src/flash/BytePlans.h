#pragma once
// Flash plans of the byte-addressed families: the decoded image from a start address
// to its end, written in 64-byte blocks, then read back in 16-byte blocks.

#include "core/Context.h"

namespace vt {

// Each leaves OperationResult as the last engine set it (0, -1 or -2) and has shown
// the failure message, if any.
void FlashPlan106(Context& c);
void FlashPlan300(Context& c);
void FlashPlan107(Context& c);

}  // namespace vt
