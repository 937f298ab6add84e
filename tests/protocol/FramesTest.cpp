/*
 * Tests the frame builders and reply checks of protocol/Frames on a bare SharedState, with no
 * adapter involved. Builders are judged by SendBuffer up to SendLength, and write requests also by
 * FrameChecksum. Reply checks are fed by copying bytes straight into the front of ReceiveBuffer.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "protocol/Frames.h"

using namespace vt;
using namespace vt::protocol;

TEST(Frames, WriteRequestCarriesSplitAddressAndChecksum) {
    SharedState s;
    const std::array<std::uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    BuildWriteRequest(s, 0x0C00, data);
    // Layout: 'W' 'M', address low byte then high byte, the data, then the checksum; 0x0C = 0x00 ^
    // 0x0C ^ 8 ^ (1^2^...^8, which is 8).
    const std::vector<std::uint8_t> expected{0x57, 0x4D, 0x00, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 0x0C};
    EXPECT_EQ(std::vector<std::uint8_t>(s.SendBuffer.begin(), s.SendBuffer.begin() + s.SendLength), expected);
    // The checksum is also left in FrameChecksum, equal to the frame's last byte.
    EXPECT_EQ(s.FrameChecksum, 0x0C);
}

TEST(Frames, ChecksumTermIsTheSameForEveryBlockSize) {
    // 64 bytes of 0xFF XOR to 0, so only the seed remains: low ^ high ^ 8.
    std::vector<std::uint8_t> ones(64, 0xFF);
    EXPECT_EQ(FrameChecksumOf(0x1234, ones), 0x34 ^ 0x12 ^ 8);
    SharedState s;
    BuildWriteRequest(s, 0x1234, ones);
    // 2 header bytes + 2 address bytes + 64 data bytes + 1 checksum byte = 69, so the checksum
    // sits at index 68.
    EXPECT_EQ(s.SendLength, 69u);
    EXPECT_EQ(s.SendBuffer[68], 0x34 ^ 0x12 ^ 8);
}

TEST(Frames, AddressSplit) {
    EXPECT_EQ(AddressLow(0x0C00), 0x00);
    EXPECT_EQ(AddressHigh(0x0C00), 0x0C);
    EXPECT_EQ(AddressLow(16), 16);
    EXPECT_EQ(AddressHigh(16), 0);
    EXPECT_EQ(AddressLow(16368), 240);
    EXPECT_EQ(AddressHigh(16368), 63);
}

TEST(Frames, FixedRequests) {
    SharedState s;
    BuildHello(s);
    EXPECT_EQ(std::string(s.SendBuffer.begin(), s.SendBuffer.begin() + s.SendLength), "QDT");
    BuildExecute(s);
    EXPECT_EQ(std::string(s.SendBuffer.begin(), s.SendBuffer.begin() + s.SendLength), "EX");
    BuildInterfaceQuery(s);
    EXPECT_EQ(std::string(s.SendBuffer.begin(), s.SendBuffer.begin() + s.SendLength), "IF");
    // 8176 is 31 * 256 + 240; a read request is four bytes with no checksum, unlike a write
    // request.
    BuildReadRequest(s, 8176);
    EXPECT_EQ(std::vector<std::uint8_t>(s.SendBuffer.begin(), s.SendBuffer.begin() + s.SendLength),
              (std::vector<std::uint8_t>{'R', 'M', 240, 31}));
}

TEST(Frames, ReplyChecks) {
    SharedState s;
    auto put = [&](std::vector<std::uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), s.ReceiveBuffer.begin()); };
    put({'Q', 'D', 'T'});
    EXPECT_TRUE(IsHelloReply(s));
    put({'Q', 'd', 'T'});
    EXPECT_FALSE(IsHelloReply(s));
    for (std::size_t i = 0; i < 3; ++i) {  // each byte differing in turn, by letter case
        put({'Q', 'D', 'T'});
        // Flipping bit 0x20 moves an ASCII letter between upper and lower case, so the comparison
        // must be case-sensitive.
        s.ReceiveBuffer[i] ^= 0x20;
        EXPECT_FALSE(IsHelloReply(s)) << i;
    }
    put({'E', 'X'});
    EXPECT_TRUE(IsExecuteReply(s));
    put({'X', 'E'});
    EXPECT_FALSE(IsExecuteReply(s));
    for (std::uint8_t ack : {0, 2, 0xFF}) {
        put({'W', 'M', ack});
        EXPECT_FALSE(IsWriteAccepted(s)) << int(ack);
    }
    // The header bytes are not tested: zeros with a third byte of exactly 1 are accepted, while 0,
    // 2 and 0xFF in that place are not.
    put({0, 0, 1});
    EXPECT_TRUE(IsWriteAccepted(s));
}

TEST(Frames, ReadReplyVerification) {
    const std::array<std::uint8_t, 8> data{9, 8, 7, 6, 5, 4, 3, 2};
    SharedState s;
    s.ReceiveBuffer[0] = 'R';
    s.ReceiveBuffer[1] = 'M';
    std::copy(data.begin(), data.end(), s.ReceiveBuffer.begin() + 2);
    // The reply checksum at index 10 is computed from the requested address and the eight data
    // bytes at indices 2 to 9.
    s.ReceiveBuffer[10] = FrameChecksumOf(0x40, data);
    s.ReceiveBuffer[11] = 0xAA;  // never examined
    EXPECT_TRUE(HasReadHeader(s));
    EXPECT_TRUE(ReadReplyMatches(s, 0x40, data));
    EXPECT_TRUE(ReadReplyChecksumValid(s, 0x40, 8));
    s.ReceiveBuffer[11] = 0x55;
    EXPECT_TRUE(ReadReplyMatches(s, 0x40, data));
    s.ReceiveBuffer[10] ^= 1;
    EXPECT_FALSE(ReadReplyMatches(s, 0x40, data));
    EXPECT_FALSE(ReadReplyChecksumValid(s, 0x40, 8));
    s.ReceiveBuffer[10] ^= 1;
    s.ReceiveBuffer[6] ^= 0x10;  // fifth data byte
    EXPECT_FALSE(ReadReplyMatches(s, 0x40, data));
}
