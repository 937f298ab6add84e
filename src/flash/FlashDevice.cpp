/*
 * Starts a flash: clears the stop and write-begun flags, shows the flashing screen, then runs the
 * byte plan, plan 105 or the default word plan, chosen by FirmwareImageId.
 */
#include "flash/FlashDevice.h"

#include "flash/Plans.h"
#include "images/Decoder.h"

namespace vt {
namespace {

void ShowFlashingScreen(Context& c) {
    auto& screen = c.screen;
    screen.SetButtonVisible(kFlashDevice, false);
    screen.SetButtonVisible(kAbortFlash, false);
    screen.SetProgressVisible(true);
    screen.SetProgressValue(0);
    c.state.ProgressCount = 0;
    screen.SetStatusText("Flashing device...");
}

}  // namespace

void FlashDevice(Context& c) {
    auto& s = c.state;
    s.FlashInterrupted = false;
    s.DeviceWriteBegun = false;
    ShowFlashingScreen(c);
    if (const BytePlan* plan = FindBytePlan(s.FirmwareImageId)) {
        // Byte plans decode the image here; a failed decoding skips the plan.
        DecodeFirmwareImage(c);
        if (s.OperationResult == 0) plan->procedure(c);
    } else if (s.FirmwareImageId == kPlan105Image) {
        FlashPlan105(c);
    } else {
        FlashDefaultWordPlan(c);
    }
}

}  // namespace vt
