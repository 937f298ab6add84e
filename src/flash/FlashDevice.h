#pragma once
#include "core/Context.h"

namespace vt {

// Shows the flashing screen and runs the flash plan that FirmwareImageId selects.
// OperationResult 0 when the device holds the image, written and verified; otherwise
// non-zero, and the failure has been shown (a failed decoding ends silently).
void FlashDevice(Context& c);

}  // namespace vt
