// A stop request reaches a flash before its next exchange, wherever the flash is:
// the guard block, the loader, the carried reads of plan 105 and their retries, the
// execute and hello exchanges, every engine block and retry. One that comes after the
// last exchange leaves a complete flash complete.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "emulator/EmulatedRig.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"

namespace vt::test {
namespace {

// Asks for a stop once the device has received `stopAfter` requests of the flash.
class StopAfterExchange : public RecordingScreen {
public:
    StopAfterExchange(const emu::EmulatorDriver& emulator, std::uint32_t stopAfter)
        : emulator_(emulator), stopAfter_(stopAfter) {}
    bool StopRequested() override { return emulator_.ExchangeCount() >= stopAfter_; }

private:
    const emu::EmulatorDriver& emulator_;
    std::uint32_t stopAfter_;
};

struct FlashOutcome {
    std::uint32_t exchanges = 0;  // of the flash alone
    std::int16_t result = 0;
    bool interrupted = false;
    std::size_t messages = 0;
    std::vector<std::vector<std::uint8_t>> requests;  // each FT_Write's bytes
};

// Identifies the device, then flashes it with a stop asked after flash exchange
// `stopAfter` (0: never).
FlashOutcome FlashWithStop(const std::string& setup, std::uint32_t stopAfter) {
    EmulatedRig rig(setup, BuiltInResources());
    rig.Open();
    CheckDevice(rig.context);
    EXPECT_EQ(rig.State().OperationResult, 0) << setup;
    const std::uint32_t identification = rig.Emu().ExchangeCount();
    rig.Emu().ClearCalls();

    StopAfterExchange screen(rig.Emu(), stopAfter == 0 ? UINT32_MAX : identification + stopAfter);
    Context c(rig.Emu(), screen, BuiltInResources());
    c.state = rig.State();
    FlashDevice(c);

    FlashOutcome outcome{rig.Emu().ExchangeCount() - identification, c.state.OperationResult,
                         c.state.FlashInterrupted, screen.messages.size(), {}};
    for (const auto& call : rig.Emu().Calls()) {
        if (call.name == "FT_Write") outcome.requests.push_back(call.data);
    }
    return outcome;
}

// Every exchange where the flash moves from one kind of request to another (the
// steps outside the engines), every repeated request (a retry), and a sample between.
std::set<std::uint32_t> StopPoints(const std::vector<std::vector<std::uint8_t>>& requests) {
    std::set<std::uint32_t> points;
    auto command = [&](std::size_t i) { return std::string(requests[i].begin(), requests[i].begin() + 2); };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const bool boundary = i == 0 || i + 1 == requests.size() || command(i) != command(i - 1) ||
                              command(i) != command(i + 1);
        const bool retry = i > 0 && requests[i] == requests[i - 1];
        if (boundary || retry || i % 157 == 0) points.insert(static_cast<std::uint32_t>(i + 1));
    }
    return points;
}

TEST(FlashStop, NoExchangeFollowsAStopRequestAndALateOneLeavesTheFlashComplete) {
    const char* setups[] = {
        "device=1",                         // default word plan: guard, loader, EX and hello between ranges
        "device=9,faults=noreply@248-260",  // plan 105: carried reads retried, then EX between ranges
        "device=12,faults=refuse@50-52",    // byte plan, with engine retries
    };
    for (const std::string setup : setups) {
        const FlashOutcome whole = FlashWithStop(setup, 0);
        ASSERT_EQ(whole.result, 0) << setup;
        ASSERT_EQ(whole.requests.size(), whole.exchanges) << setup << ": one request per write";
        const auto points = StopPoints(whole.requests);
        ASSERT_GE(points.size(), 8u) << setup;
        for (const std::uint32_t stopAfter : points) {
            SCOPED_TRACE(setup + ", stop after flash exchange " + std::to_string(stopAfter));
            const FlashOutcome stopped = FlashWithStop(setup, stopAfter);
            EXPECT_EQ(stopped.exchanges, stopAfter) << "the exchange under way ends the flash";
            EXPECT_EQ(stopped.messages, 0u) << "the front end reports a stop, not the plan";
            if (stopAfter < whole.exchanges) {
                EXPECT_EQ(stopped.result, -1);
                EXPECT_TRUE(stopped.interrupted);
            } else {
                EXPECT_EQ(stopped.result, 0) << "after the last verified block the flash is complete";
                EXPECT_FALSE(stopped.interrupted);
            }
        }
    }
}

}  // namespace
}  // namespace vt::test
