#include <gtest/gtest.h>

#include <array>

#include "flash/FlashRig.h"
#include "support/FlashedMemory.h"

using namespace vt;
using vt::test::DecodedImage;
using vt::test::FlashRig;
using vt::test::HoldsImage;

namespace {

struct Plan {
    int key;
    int imageId;
    std::int32_t words;
};

const Plan kPlans[] = {{1, 100, 4096},  {16, 104, 4096}, {139, 212, 4096}, {9, 105, 4096},
                       {12, 106, 4096}, {17, 107, 8192}, {32, 300, 8192}};

}  // namespace

// Flashes with faults drawn at random on every exchange, identification included, over
// every plan and adapter kind: a flash that reports success must have left the image in
// the device, and every failure must have been shown exactly once.
TEST(RandomFaults, SuccessMeansTheImageIsInTheDevice) {
    constexpr int kFlashes = 1050;
    const std::array<const char*, 3> adapters{"programmer", "telemetry", "serial"};
    const std::array<const char*, 6> rates{"0.001", "0.01", "0.05", "0.2", "0.35", "0.5"};
    const char* kinds = "noreply+noecho+short+split+corrupt+checksum+echo+refuse+ioerror+writefail";

    std::vector<std::vector<std::uint8_t>> images;
    for (const auto& plan : kPlans) images.push_back(DecodedImage(plan.imageId, plan.words));

    int successes = 0, failures = 0;
    for (int i = 0; i < kFlashes; ++i) {
        const std::size_t p = static_cast<std::size_t>(i) % std::size(kPlans);
        const Plan& plan = kPlans[p];
        const std::string spec = "device=" + std::to_string(plan.key) + ",adapter=" + adapters[(i / 7) % 3] +
                                 ",seed=" + std::to_string(i) + ",faults=random@" + rates[(i / 21) % rates.size()] +
                                 ":" + kinds;
        SCOPED_TRACE(spec);
        FlashRig rig(spec);
        auto& screen = rig.rig.screen;
        if (rig.identifiedResult != 0 || !screen.buttonVisible[kFlashDevice]) {
            // Identification failed; it said so once.
            ASSERT_EQ(screen.messages.size(), 1u);
            ++failures;
            continue;
        }
        rig.Flash();
        if (rig.rig.State().OperationResult == 0) {
            ASSERT_TRUE(screen.messages.empty());
            ASSERT_TRUE(HoldsImage(rig.Memory(), rig.before, images[p], plan.imageId));
            ++successes;
        } else {
            ASSERT_EQ(screen.messages.size(), 1u);
            ++failures;
        }
    }
    // Both outcomes must be well represented for the run to mean anything.
    EXPECT_GT(successes, 200);
    EXPECT_GT(failures, 200);
    std::printf("%d flashes: %d succeeded, %d failed\n", kFlashes, successes, failures);
}
