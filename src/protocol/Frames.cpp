/*
 * Fills SendBuffer with request frames and checks replies in ReceiveBuffer, both in the shared
 * state. Builders write an ASCII command from offset 0, and memory frames add the address at
 * offsets 2 and 3. Write requests and read replies carry a checksum: a seed derived from the
 * address, XORed with each data byte. BuildWriteRequest and ReadReplyMatches both overwrite
 * FrameChecksum, so it holds the value from whichever of them ran last.
 */
#include "protocol/Frames.h"

#include <algorithm>
#include <string_view>

namespace vt::protocol {
namespace {

// No terminator is written. SendLength becomes the text length, which is already the final length
// for hello (3) and for execute and interface query (2).
void PutText(SharedState& s, std::string_view text) {
    std::copy(text.begin(), text.end(), s.SendBuffer.begin());
    s.SendLength = static_cast<std::uint32_t>(text.size());
}

// A memory frame's command and address, low byte first.
void PutAddressed(SharedState& s, std::string_view command, std::uint32_t address) {
    PutText(s, command);
    s.SendBuffer[2] = AddressLow(address);
    s.SendBuffer[3] = AddressHigh(address);
}

bool ReplyStartsWith(const SharedState& s, std::string_view text) {
    // Only the first text.size() bytes are compared, so a longer reply that starts with the text
    // passes too.
    return std::equal(text.begin(), text.end(), s.ReceiveBuffer.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

// Example: address 0x1234 gives seed 0x34 ^ 0x12 ^ 8 = 0x2E, and data {0x01, 0x02} then gives
// 0x2D; empty data returns the seed.
std::uint8_t FrameChecksumOf(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::uint8_t sum = ChecksumSeed(address);
    for (std::uint8_t b : data) sum ^= b;
    return sum;
}

void BuildHello(SharedState& s) { PutText(s, "QDT"); }
void BuildExecute(SharedState& s) { PutText(s, "EX"); }
void BuildInterfaceQuery(SharedState& s) { PutText(s, "IF"); }

void BuildReadRequest(SharedState& s, std::uint32_t address) {
    PutAddressed(s, "RM", address);
    s.SendLength = kReadRequestLength;
}

void BuildWriteRequest(SharedState& s, std::uint32_t address, std::span<const std::uint8_t> data) {
    PutAddressed(s, "WM", address);
    // Data follows the address. With 8 bytes, data sits at offsets 4 to 11, the checksum at 12,
    // and the length is 13.
    std::copy(data.begin(), data.end(), s.SendBuffer.begin() + 4);
    s.FrameChecksum = FrameChecksumOf(address, data);
    s.SendBuffer[4 + data.size()] = s.FrameChecksum;
    s.SendLength = WriteRequestLength(static_cast<std::uint32_t>(data.size()));
}

bool IsHelloReply(const SharedState& s) { return ReplyStartsWith(s, "QDT"); }
bool IsExecuteReply(const SharedState& s) { return ReplyStartsWith(s, "EX"); }
bool HasReadHeader(const SharedState& s) { return ReplyStartsWith(s, "RM"); }
bool IsWriteAccepted(const SharedState& s) { return s.ReceiveBuffer[2] == kWriteAccepted; }

bool ReadReplyMatches(SharedState& s, std::uint32_t address, std::span<const std::uint8_t> expected) {
    s.FrameChecksum = ChecksumSeed(address);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Returns at the first mismatch, which leaves FrameChecksum folded only over the bytes
        // before it.
        if (s.ReceiveBuffer[2 + i] != expected[i]) return false;
        s.FrameChecksum ^= expected[i];
    }
    return s.ReceiveBuffer[2 + expected.size()] == s.FrameChecksum;
}

bool ReadReplyChecksumValid(const SharedState& s, std::uint32_t address, std::uint32_t dataBytes) {
    const std::span<const std::uint8_t> data(s.ReceiveBuffer.data() + 2, dataBytes);
    return s.ReceiveBuffer[2 + dataBytes] == FrameChecksumOf(address, data);
}

}  // namespace vt::protocol
