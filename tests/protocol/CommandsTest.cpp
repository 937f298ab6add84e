// Command exchanges over an emulated adapter where the frame functions alone cannot show
// a fault: receiving the rest of a reply behind the part that already arrived.

#include <gtest/gtest.h>

#include "emulator/EmulatedRig.h"
#include "protocol/Commands.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

// A byte-addressed device's identity read: 12 bytes of its 20-byte reply have arrived.
struct HeadRig {
    HeadRig() : rig("device=12") {
        rig.Open();
        EXPECT_EQ(protocol::ReadMemory(rig.context, 16, protocol::kWordReadBytes, protocol::ReadCheck::Header),
                  protocol::Reply::Ok);
        rig.Emu().ClearCalls();
    }
    EmulatedRig rig;
};

}  // namespace

TEST(ReceiveRest, PutsTheRestBehindTheHeadAsOneWholeRead) {
    HeadRig head;
    ASSERT_TRUE(protocol::ReceiveRest(head.rig.context, 20));
    const auto joined = head.rig.Received(20);
    EXPECT_EQ(head.rig.State().ReceiveLength, 20u);

    EmulatedRig whole("device=12");
    whole.Open();
    ASSERT_EQ(protocol::ReadMemory(whole.context, 16, protocol::kByteReadBytes, protocol::ReadCheck::HeaderAndChecksum),
              protocol::Reply::Ok);
    EXPECT_EQ(joined, whole.Received(20));
}

TEST(ReceiveRest, RefusesALengthShorterThanWhatArrivedOrBeyondTheBuffer) {
    for (const std::uint32_t replyLength : {8u, static_cast<std::uint32_t>(kFrameBufferSize) + 1}) {
        HeadRig head;
        const auto before = head.rig.Received(kFrameBufferSize);
        EXPECT_FALSE(protocol::ReceiveRest(head.rig.context, replyLength)) << replyLength;
        EXPECT_EQ(head.rig.Received(kFrameBufferSize), before) << replyLength;
        EXPECT_TRUE(head.rig.CallNames().empty()) << "nothing is read for a length that cannot be joined";
    }
}
