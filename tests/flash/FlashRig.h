#pragma once
// Flashing an identified emulated device, and what the tests compare it with.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "emulator/EmulatedRig.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "images/Decoder.h"

namespace vt::test {

// The image `id` as the decoder produces it.
inline std::vector<std::uint8_t> DecodedImage(int id, std::int32_t words) {
    RecordingScreen screen;
    std::string error;
    auto driver = emu::CreateEmulator("adapter=none", EmulatorSpeed::Instant, error);
    Context c(*driver, screen, BuiltInResources());
    c.state.FirmwareImageId = static_cast<std::int16_t>(id);
    c.state.ImageWordCount = words;
    DecodeFirmwareImage(c);
    EXPECT_EQ(c.state.OperationResult, 0) << "image " << id;
    return c.state.ImageBuffer;
}

// An emulated device identified as the Find Device button does, ready to flash.
class FlashRig {
public:
    explicit FlashRig(std::string_view spec) : rig(spec, BuiltInResources()) {
        rig.Open();
        CheckDevice(rig.context);
        identifiedResult = rig.State().OperationResult;
        before = rig.Emu().Memory();
        exchangesBefore = rig.Emu().ExchangeCount();
        rig.Emu().ClearCalls();
    }

    // Exchange numbers as the emulator's fault script counts them: flash exchange n.
    static std::string At(std::uint32_t identificationExchanges, std::uint32_t n) {
        return std::to_string(identificationExchanges + n);
    }

    void Flash() {
        rig.State().OperationResult = 0;
        FlashDevice(rig.context);
    }

    // Makes every byte of device memory differ from what it held (and so from the
    // image the profile holds): a byte the plan fails to write, or one it overwrites
    // where it should keep the device's own, can then no longer pass for right.
    void InvertMemory() {
        for (auto& b : rig.Emu().Memory()) b = static_cast<std::uint8_t>(~b);
        before = rig.Emu().Memory();
    }

    std::uint32_t FlashExchanges() { return rig.Emu().ExchangeCount() - exchangesBefore; }
    int Purges() {
        return static_cast<int>(std::count_if(rig.Emu().Calls().begin(), rig.Emu().Calls().end(),
                                              [](const auto& call) { return call.name == "FT_Purge"; }));
    }
    // Each purge since the flash began: the requests sent before it, and its mask.
    std::vector<std::pair<int, std::uint32_t>> PurgePoints() {
        std::vector<std::pair<int, std::uint32_t>> points;
        int requests = 0;
        for (const auto& call : rig.Emu().Calls()) {
            if (call.name == "FT_Write") ++requests;
            if (call.name == "FT_Purge") points.emplace_back(requests, call.args.at(0));
        }
        return points;
    }
    // The data bytes of the first memory write of the flash (the guard block), with its address.
    std::pair<std::uint32_t, std::vector<std::uint8_t>> FirstWrite() {
        for (const auto& call : rig.Emu().Calls()) {
            if (call.name == "FT_Write" && call.data.size() == 13 && call.data[0] == 'W' && call.data[1] == 'M')
                return {call.data[2] + 256u * call.data[3], {call.data.begin() + 4, call.data.begin() + 12}};
        }
        return {};
    }
    const std::vector<std::uint8_t>& Memory() { return rig.Emu().Memory(); }
    // Memory bytes in [first, last) that differ from what the device held before the flash.
    std::size_t ChangedBytes(std::size_t first, std::size_t last) {
        std::size_t changed = 0;
        for (std::size_t i = first; i < last; ++i) changed += Memory()[i] != before[i];
        return changed;
    }

    EmulatedRig rig;
    std::vector<std::uint8_t> before;
    std::uint32_t exchangesBefore = 0;
    int identifiedResult = 0;
};

}  // namespace vt::test
