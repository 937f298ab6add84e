// The device server's stream side, without sockets: bytes in, timed chunks out.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "emulator/server/StreamDevice.h"

namespace vt::emu {
namespace {

using namespace std::chrono_literals;

// Turns text into the byte vector Receive takes; characters such as '\xff' or 16 keep their raw
// values.
std::vector<std::uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

// Create signals failure with nullptr plus a reason in error; gtest's ASSERT cannot be used in a
// function that returns a value, so EXPECT records the failure here.
std::unique_ptr<StreamDevice> Make(std::string_view text) {
    std::string error;
    auto device = StreamDevice::Create(text, error);
    EXPECT_NE(device, nullptr) << error;
    return device;
}

// Everything sent, joined, ignoring the pauses.
std::string Sent(const std::vector<StreamChunk>& chunks) {
    std::string all;
    for (const auto& c : chunks) all.append(c.bytes.begin(), c.bytes.end());
    return all;
}

TEST(StreamDevice, AnswersRequestsThatArriveInAnyPieces) {
    auto device = Make("device=1");
    const std::string read16{'R', 'M', 16, 0};
    const std::string whole = Sent(device->Receive(B(read16)));
    ASSERT_EQ(whole.size(), 12u);
    EXPECT_EQ(whole.substr(0, 2), "RM");

    // The same read one byte at a time, then two requests and a stray byte in one piece.
    std::string pieces;
    // A lone byte may produce nothing until the request completes; joined, the output must equal
    // the one-piece reply, so no partial request is answered early or lost.
    for (const char c : read16) pieces += Sent(device->Receive(B(std::string(1, c))));
    EXPECT_EQ(pieces, whole);
    // The literal is split so the "\xff" escape ends before 'E'; the stray 0xFF yields nothing,
    // while QDT and EX are answered back to back.
    EXPECT_EQ(Sent(device->Receive(B("QDT\xff" "EX"))), "QDTEX");
    // Four exchanges: the two reads, QDT and EX; the skipped byte is not counted.
    EXPECT_EQ(device->Exchanges(), 4u);
    EXPECT_EQ(device->Device().ExecuteCount(), 1u);
}

TEST(StreamDevice, ByteAddressedWriteSpreadOverPiecesIsStored) {
    auto device = Make("device=32");
    std::string write{'W', 'M', 0x00, 0x10};
    // The checksum XORs the two address bytes, the constant 8 and every data byte; 0 through 63
    // XOR to 0, so it ends as 0x10 ^ 8 = 0x18.
    std::uint8_t checksum = 0x00 ^ 0x10 ^ 8;
    for (int i = 0; i < 64; ++i) {
        write += static_cast<char>(i);
        checksum ^= static_cast<std::uint8_t>(i);
    }
    write += static_cast<char>(checksum);
    // Thirty bytes are an incomplete request, so nothing is answered yet.
    EXPECT_EQ(Sent(device->Receive(B(write.substr(0, 30)))), "");
    EXPECT_EQ(Sent(device->Receive(B(write.substr(30)))), std::string("WM\x01", 3));
    const auto& memory = device->Device().Memory();
    // Address bytes 0x00 then 0x10 place data byte i at memory index 0x1000 + i.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(memory[0x1000 + i], i);
}

TEST(StreamDevice, SerialLinkEchoesTheRequestBeforeTheReply) {
    auto serial = Make("device=1,adapter=serial,faults=noecho@2");
    // On the serial adapter the request's own bytes come back first, so QDT appears twice.
    EXPECT_EQ(Sent(serial->Receive(B("QDT"))), "QDTQDT");
    EXPECT_EQ(Sent(serial->Receive(B("QDT"))), "");  // a broken line: neither echo nor reply
    EXPECT_EQ(Sent(serial->Receive(B("x"))), "x");   // bytes the device skips still come back
}

TEST(StreamDevice, LineFaultsShapeTheReply) {
    // Each fault is tied to an exchange number: noreply on the first, short on the second, split
    // on the third, echo on the fourth.
    auto device = Make("device=1,faults=noreply@1;short@2;split@3;echo@4");
    EXPECT_TRUE(device->Receive(B("QDT")).empty());
    EXPECT_EQ(Sent(device->Receive(B("QDT"))), "Q");
    const auto split = device->Receive(B("QDT"));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0], (StreamChunk{0ms, B("Q")}));
    // A chunk's delay is the pause before it goes out, so the second half waits 375 ms after the
    // first.
    EXPECT_EQ(split[1], (StreamChunk{375ms, B("DT")}));
    EXPECT_EQ(Sent(device->Receive(B("QDT"))), "qDT");
}

TEST(StreamDevice, PacedRepliesGoOutOneByteAtATime) {
    auto device = Make("device=1");
    device->SetByteGap(3ms);
    const auto chunks = device->Receive(B("QDT"));
    // Each reply byte is its own chunk; the first goes at once and the gap comes before each later
    // byte.
    EXPECT_EQ(chunks, (std::vector<StreamChunk>{{0ms, B("Q")}, {3ms, B("D")}, {3ms, B("T")}}));
}

TEST(StreamDevice, UnplugsAfterAnsweringTheNamedExchange) {
    auto device = Make("device=1,faults=disconnect@2");
    EXPECT_EQ(Sent(device->Receive(B("QDT"))), "QDT");
    EXPECT_FALSE(device->Unplugged());
    // The second request is answered, the third (in the same piece) is not.
    EXPECT_EQ(Sent(device->Receive(B("QDTQDT"))), "QDT");
    EXPECT_TRUE(device->Unplugged());
    EXPECT_TRUE(device->Receive(B("QDT")).empty());
    EXPECT_EQ(device->Exchanges(), 2u);
}

TEST(StreamDevice, EraseKeepsOnlyTheIdentity) {
    auto device = Make("device=1");
    const std::string read16{'R', 'M', 16, 0};
    const std::string identity = Sent(device->Receive(B(read16)));
    device->EraseMemory();
    // The reply's offsets 0-1 hold "RM" and each word then takes two bytes, so offsets 2, 4 and 6
    // start words 16, 17 and 18.
    const std::string erased = Sent(device->Receive(B(read16)));
    // Type byte, installed version and CPU code sit at words 16, 17 and 18.
    for (const std::size_t at : {2, 4, 6}) EXPECT_EQ(erased[at], identity[at]) << at;
    const auto& memory = device->Device().Memory();
    // After the erase, all but at most three cells hold 0xFF.
    EXPECT_GE(std::count(memory.begin(), memory.end(), 0xFF), static_cast<std::ptrdiff_t>(memory.size()) - 3);
}

TEST(StreamDevice, RefusesWhatOnlyADriverOrNoAdapterCouldDo) {
    for (const std::string text : {"faults=ioerror@1", "faults=writefail@2", "faults=purgefail@1",
                                   "faults=fail@FT_Read", "faults=random@0.1", "adapter=none", "type=300"}) {
        std::string error;
        EXPECT_EQ(StreamDevice::Create(text, error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // A random fault limited to noreply and split, together with a disconnect, is accepted.
    EXPECT_NE(StreamDevice::Create("faults=random@0.1:noreply+split;disconnect@9", error), nullptr) << error;
}

}  // namespace
}  // namespace vt::emu
