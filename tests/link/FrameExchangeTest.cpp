// Sending and receiving frames over emulated adapters: split, missing and failing
// replies, the serial link's echo, and bytes left in the queue.

#include <gtest/gtest.h>

#include "emulator/EmulatedRig.h"
#include "protocol/Frames.h"

using namespace vt;
using namespace std::chrono_literals;
using vt::test::EmulatedRig;

namespace {

// The reads made since the last ClearCalls: count asked for and count returned.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Reads(const emu::EmulatorDriver& e) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    for (const auto& call : e.Calls()) {
        if (call.name == "FT_Read") reads.emplace_back(call.args.at(0), call.returned);
    }
    return reads;
}

// What a word-addressed device answers to a read at word 16.
std::vector<std::uint8_t> IdentityReply(const emu::EmulatorDriver& e) {
    std::vector<std::uint8_t> reply(12, 0);
    reply[0] = 'R';
    reply[1] = 'M';
    std::copy_n(e.Memory().begin() + 32, 8, reply.begin() + 2);
    reply[10] = protocol::FrameChecksumOf(16, std::span(reply).subspan(2, 8));
    return reply;
}

TEST(ReceiveFrame, CollectsAReplySplitAcrossReadTimeouts) {
    EmulatedRig rig("faults=split@1");
    rig.Open();
    protocol::BuildReadRequest(rig.State(), 16);
    SendFrame(rig.context);
    const auto start = rig.Emu().VirtualTime();
    rig.Receive(12);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_EQ(rig.Received(12), IdentityReply(rig.Emu()));
    // Half by the first time-out; the second read asks for exactly the rest.
    EXPECT_EQ(Reads(rig.Emu()), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 6}, {6, 6}}));
    EXPECT_GT(rig.Emu().VirtualTime() - start, 250ms);
}

TEST(ReceiveFrame, NoReplyEndsShortWithBlanks) {
    EmulatedRig rig("faults=noreply@1");
    rig.Open();
    protocol::BuildReadRequest(rig.State(), 16);
    SendFrame(rig.context);
    rig.State().ReceiveBuffer.fill(0);
    const auto start = rig.Emu().VirtualTime();
    rig.Receive(12);
    EXPECT_EQ(rig.State().LinkStatus, kShortReceive);
    EXPECT_EQ(rig.Received(kFrameBufferSize), std::vector<std::uint8_t>(kFrameBufferSize, kBlank));
    EXPECT_EQ(Reads(rig.Emu()).size(), 1u);
    EXPECT_EQ(rig.Emu().VirtualTime() - start, 250ms);  // one read time-out, not slept
}

TEST(ReceiveFrame, StatusFourOnTheLastReadIsKeptWithTheWholeFrame) {
    EmulatedRig rig("faults=ioerror@1");
    rig.Open();
    protocol::BuildReadRequest(rig.State(), 16);
    SendFrame(rig.context);
    rig.Receive(12);
    EXPECT_EQ(rig.State().LinkStatus, FT_IO_ERROR);
    EXPECT_EQ(rig.Received(12), IdentityReply(rig.Emu()));
}

// Only status 4 keeps the loop going; any other failing status ends the receive as
// short (8), whatever the driver said, and with no bytes of the reply kept.
TEST(ReceiveFrame, DriverStatusOtherThanFourIsAShortReceive) {
    for (int status : {1, 2, 3, 5, 18}) {
        SCOPED_TRACE(status);
        EmulatedRig rig("faults=fail@FT_Read:" + std::to_string(status));
        rig.Open();
        protocol::BuildReadRequest(rig.State(), 16);
        SendFrame(rig.context);
        ASSERT_EQ(rig.State().LinkStatus, 0u);
        rig.Receive(12);
        EXPECT_EQ(rig.State().LinkStatus, kShortReceive);
        EXPECT_EQ(rig.Received(12), std::vector<std::uint8_t>(12, kBlank));
        EXPECT_EQ(Reads(rig.Emu()).size(), 1u);
    }
}

// More than the buffer holds is refused before any read: the bytes queued stay queued,
// and none is written past the buffer's end.
TEST(ReceiveFrame, RefusesALengthOverTheBufferSize) {
    EmulatedRig rig("");
    rig.Open();
    for (int i = 0; i < 22; ++i) {  // 22 replies of 12 bytes: 264 bytes queued
        protocol::BuildReadRequest(rig.State(), 16);
        SendFrame(rig.context);
    }
    rig.Emu().ClearCalls();
    rig.Receive(kFrameBufferSize + 1);
    EXPECT_EQ(rig.State().LinkStatus, kShortReceive);
    EXPECT_TRUE(Reads(rig.Emu()).empty());
    EXPECT_EQ(rig.Received(kFrameBufferSize), std::vector<std::uint8_t>(kFrameBufferSize, kBlank));
    EXPECT_EQ(rig.Emu().QueuedReplyBytes(), 264u);
    rig.Receive(kFrameBufferSize);  // the largest length allowed is read whole
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_EQ(rig.Emu().QueuedReplyBytes(), 264u - kFrameBufferSize);
}

// A read of 4 request bytes and 12 reply bytes takes one 1 ms USB frame, the 2 ms
// latency timer and the 16 bytes' line time; the serial link's echo travels with the
// request and adds nothing. A host that sends as soon as it has its reply reaches the
// link's lower bound exactly.
TEST(ReceiveFrame, ReplyArrivesAfterTheLinkDelays) {
    for (const auto& [adapter, baud] : {std::pair{"programmer", 111111}, std::pair{"serial", 125000}}) {
        SCOPED_TRACE(adapter);
        EmulatedRig rig(std::string("adapter=") + adapter);
        rig.Open();
        const auto start = rig.Emu().VirtualTime();
        const auto boundBefore = rig.Emu().ExchangeLowerBound();
        const auto wireBefore = rig.Emu().WireTime();
        protocol::BuildReadRequest(rig.State(), 16);
        EXPECT_TRUE(ExchangeFrame(rig.context, 12));
        const auto wire = 16 * std::chrono::nanoseconds(10'000'000'000LL / baud);
        EXPECT_EQ(rig.Emu().VirtualTime() - start, 1ms + 2ms + wire);
        EXPECT_EQ(rig.Emu().ExchangeLowerBound() - boundBefore, 1ms + 2ms + wire);
        EXPECT_EQ(rig.Emu().WireTime() - wireBefore, wire);
    }
}

TEST(SendFrame, SerialLinkConsumesTheEcho) {
    EmulatedRig rig("adapter=serial");
    rig.Open();
    const std::vector<std::uint8_t> data{1, 2, 3, 4, 5, 6, 7, 8};
    protocol::BuildWriteRequest(rig.State(), 0x0C00, data);
    const std::vector<std::uint8_t> request(rig.State().SendBuffer.begin(), rig.State().SendBuffer.begin() + 13);
    SendFrame(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_EQ(rig.State().ReceiveLength, 13u);
    EXPECT_EQ(rig.Received(13), request);
    rig.Receive(3);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_TRUE(protocol::IsWriteAccepted(rig.State()));
    EXPECT_EQ(Reads(rig.Emu()), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{13, 13}, {3, 3}}));
}

TEST(SendFrame, SerialLinkFailures) {
    {
        SCOPED_TRACE("missing echo");
        EmulatedRig rig("adapter=serial,faults=noecho@1");
        rig.Open();
        protocol::BuildHello(rig.State());
        SendFrame(rig.context);
        EXPECT_EQ(rig.State().LinkStatus, kShortReceive);
        EXPECT_EQ(rig.Received(3), std::vector<std::uint8_t>(3, kBlank));
    }
    {
        SCOPED_TRACE("failed write");
        EmulatedRig rig("adapter=serial,faults=writefail@1");
        rig.Open();
        protocol::BuildHello(rig.State());
        SendFrame(rig.context);
        EXPECT_EQ(rig.State().LinkStatus, FT_IO_ERROR);
        EXPECT_TRUE(Reads(rig.Emu()).empty());  // nothing read that could pass for an echo
    }
}

TEST(ReceiveFrame, UnreadReplyBytesStayQueuedUntilPurged) {
    EmulatedRig rig("");
    rig.Open();
    const auto whole = IdentityReply(rig.Emu());

    protocol::BuildReadRequest(rig.State(), 16);
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    rig.Receive(9);  // the rest of the same reply
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    EXPECT_EQ(rig.Received(9), std::vector<std::uint8_t>(whole.begin() + 3, whole.end()));

    protocol::BuildReadRequest(rig.State(), 16);
    ASSERT_TRUE(ExchangeFrame(rig.context, 3));
    PurgeAdapter(rig.context);
    EXPECT_EQ(rig.State().LinkStatus, 0u);
    rig.Receive(1);
    EXPECT_EQ(rig.State().LinkStatus, kShortReceive);
}

}  // namespace
