#pragma once
#include "core/Context.h"

namespace vt {

// Identifies the device behind the open adapter and sets up the ready screen, or
// reports why not in one message box. OperationResult -1 after a reported failure;
// 0 after success, after the USB failure (the window has been unloaded) and after
// the CPU refusal (the checking screen stays).
void CheckDevice(Context& c);

// The version the decoded ImageBuffer offers the identified device: its scrambled
// version byte (byte 34 on word-addressed devices, 2 x words - 2 on byte-addressed
// ones). Only a decoded image of the full size has one; otherwise 0 ("?.?").
int OfferedImageVersion(const SharedState& s);

}  // namespace vt
