#include "flash/FlashDevice.h"

#include "flash/BytePlans.h"
#include "flash/WordPlans.h"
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

void DecodeThen(Context& c, void (*plan)(Context&)) {
    DecodeFirmwareImage(c);
    if (c.state.OperationResult == 0) plan(c);
}

}  // namespace

void FlashDevice(Context& c) {
    c.state.FlashInterrupted = false;
    c.state.DeviceWriteBegun = false;
    ShowFlashingScreen(c);
    switch (c.state.FirmwareImageId) {
    case 105:
        FlashPlan105(c);
        break;
    case 106:
        DecodeThen(c, FlashPlan106);
        break;
    case 300:
    case 301:
    case 302:
        DecodeThen(c, FlashPlan300);
        break;
    case 107:
        DecodeThen(c, FlashPlan107);
        break;
    default:
        FlashDefaultWordPlan(c);
        break;
    }
}

}  // namespace vt
