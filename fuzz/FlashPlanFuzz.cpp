// A whole flash through the emulator with replies tampered with. Input: a byte picking
// the emulated device (a catalogue key, or a row picked by it), a byte picking the
// adapter kind, then records of a 16-bit exchange number (little-endian, counted from
// the first request of identification) and a reply directive (support/TamperingDriver.h).
// Requests without a record are answered as the device answers them; requests always
// reach the device untouched.
//
// Checked: identification, then FlashDevice when a device was offered, end within a
// bounded number of driver calls; every failure showed exactly one message and a
// success none; the progress bar never passed its end; and a flash that reports
// success left the image in the device over every byte the plan writes, and the
// device's own bytes elsewhere. The bytes image 105 carries over from the device are
// left out: a reply forged with a valid checksum changes them legitimately. The memory
// is compared when identification named the device's own family and size; a reply
// forged into another family's identity makes the plan write to addresses that do not
// exist on the device, where the image cannot be held.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "emulator/EmulatorDriver.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "images/ImageCodec.h"
#include "link/VDPModule.h"
#include "support/Check.h"
#include "support/DeviceChoice.h"
#include "support/FlashResources.h"
#include "support/RecordingScreen.h"
#include "support/TamperingDriver.h"

using namespace vt;
using namespace vt::fuzz;

namespace {

constexpr const char* kTarget = "flash_plan";
// A clean flash makes about 7,000 calls; the retry budgets allow a few thousand more.
constexpr std::uint64_t kCallCap = 200000;

bool IsBytePlan(int imageId) { return imageId == 106 || imageId == 107 || (imageId >= 300 && imageId <= 302); }

// The first byte of device memory the plan writes; it writes from there to the end.
std::size_t FirstWritten(int imageId) {
    if (imageId == 105) return 32;
    if (imageId == 106 || imageId == 107) return 3072;
    if (imageId >= 300 && imageId <= 302) return 2048;
    return 0;
}

bool CarriedOver(int imageId, std::size_t i) { return imageId == 105 && (i == 32 || (i >= 48 && i < 64)); }

const std::vector<std::uint8_t>& Decoded(int imageId, std::int32_t words) {
    static std::map<std::pair<int, std::int32_t>, std::vector<std::uint8_t>> cache;
    auto& image = cache[{imageId, words}];
    if (image.empty()) {
        const auto stored = FlashResources().FindImage(imageId);
        Require(stored.has_value(), kTarget, "a plan's image is missing from the store");
        image.resize(2 * static_cast<std::size_t>(words));
        Require(DecodeStoredImage(*stored, image) == image.size(), kTarget, "a plan's image is short");
    }
    return image;
}

std::map<std::uint32_t, ReplyDirective> ReadRecords(FuzzInput& in) {
    std::map<std::uint32_t, ReplyDirective> records;
    while (!in.Empty()) {
        const std::uint32_t exchange = in.Word();
        records.emplace(exchange, ReadDirective(in));  // the first record of an exchange counts
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t keyByte = in.Byte();
    const std::uint8_t adapterByte = in.Byte();
    const auto records = ReadRecords(in);

    std::string error;
    auto emulator = emu::CreateEmulator(EmulatedSetup(keyByte, adapterByte), EmulatorSpeed::Instant, error);
    Require(emulator != nullptr, kTarget, "a catalogued set-up was refused");

    CallBudget budget(kTarget, kCallCap);
    TamperingDriver driver(
        *emulator,
        [&](std::uint32_t exchange) {
            const auto it = records.find(exchange);
            return it == records.end() ? ReplyDirective{} : it->second;
        },
        budget);
    test::RecordingScreen screen;
    Context c(driver, screen, FlashResources());
    SharedState& s = c.state;

    OpenAdapter(c);
    Require(s.LinkStatus == FT_OK, kTarget, "the emulated adapter did not open");
    CheckDevice(c);
    if (!screen.buttonVisible[kFlashDevice]) {
        Trace("%s: identification failed after %u exchanges: %s\n", kTarget, driver.Exchanges(),
              screen.messages.empty() ? "no message" : screen.messages[0].text.c_str());
        Require(screen.messages.size() == 1, kTarget, "a failed identification did not show exactly one message");
        CloseAdapter(c);
        return 0;
    }
    Require(screen.messages.empty(), kTarget, "a device offered for flashing came with a message");
    // The emulated device holds nearly the image already (an older version of it);
    // inverting its memory makes every byte the flash fails to write show.
    for (auto& b : emulator->Memory()) b = static_cast<std::uint8_t>(~b);
    const std::vector<std::uint8_t> before = emulator->Memory();

    s.OperationResult = 0;
    FlashDevice(c);
    const int imageId = s.FirmwareImageId;
    const std::int32_t words = s.ImageWordCount;
    Require(s.OperationResult == 0 || s.OperationResult == -1 || s.OperationResult == -2, kTarget,
            "the flash ended with an unknown result");
    Trace("%s: image %d on %s, result %d after %u exchanges, %zu messages%s%s\n", kTarget, imageId,
          EmulatedSetup(keyByte, adapterByte).c_str(), s.OperationResult, driver.Exchanges(), screen.messages.size(),
          screen.messages.empty() ? "" : ": ", screen.messages.empty() ? "" : screen.messages[0].text.c_str());
    for (const double value : screen.progressValues) {
        Require(value >= 0 && value <= screen.progressMax, kTarget, "the progress bar ran past its end");
    }

    if (s.OperationResult != 0) {
        Require(screen.messages.size() == 1, kTarget, "a failed flash did not show exactly one message");
    } else {
        Require(screen.messages.empty(), kTarget, "a successful flash showed a message");
        const auto& config = emulator->Device().Config();
        const bool ownFamily = (config.addressing == emu::Addressing::Byte) == IsBytePlan(imageId) &&
                               config.words == static_cast<std::uint32_t>(words);
        if (ownFamily) {
            const auto& image = Decoded(imageId, words);
            const auto& memory = emulator->Memory();
            const std::size_t first = FirstWritten(imageId);
            for (std::size_t i = 0; i < memory.size(); ++i) {
                if (CarriedOver(imageId, i)) continue;
                if (i >= first) {
                    Require(memory[i] == image[i], kTarget, "a successful flash left bytes that are not the image");
                } else {
                    Require(memory[i] == before[i], kTarget, "a successful flash changed bytes outside the plan");
                }
            }
        }
    }
    CloseAdapter(c);
    return 0;
}
