#pragma once
#include "core/Context.h"

namespace vt {

// Identifies the device behind the open adapter and sets up the ready screen, or
// reports why not in one message box. OperationResult -1 after a reported failure;
// 0 after success, after the USB failure (the window has been unloaded) and after
// the CPU refusal (the checking screen stays).
void CheckDevice(Context& c);

}  // namespace vt
