#pragma once
// One campaign run in this process: the front ends' sequence (OpenAdapter,
// CheckDevice, FlashDevice, CloseAdapter) on the emulator at instant speed, judged
// against the device's memory.

#include <functional>
#include <string_view>

#include "BoundedDriver.h"
#include "RunReport.h"
#include "core/ResourceStore.h"

namespace vt::campaign {

// The built-in resources, with stand-ins for the images the updater does not carry
// (301 and 302, the expanders F02 and F03): image 300's stored bytes, so that their
// keys reach the flash plan they share with 300.
const ResourceStore& CampaignResources();

// Runs the set-up text `setupText`. A success is checked byte by byte: the device must
// hold the decoded image of its own catalogue row over what the plan writes and the
// bytes it held before elsewhere. Past a bound, `onHang` gets the run's hang report and
// must not return.
using HangHandler = std::function<void(const RunReport&)>;
RunReport RunFlash(std::string_view setupText, const ResourceStore& resources, const RunBounds& bounds,
                   const HangHandler& onHang);

}  // namespace vt::campaign
