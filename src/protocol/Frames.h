#pragma once
// The device's command frames: hello, memory read, memory write, execute and
// interface query. Builders fill SendBuffer and SendLength; checks read ReceiveBuffer.

#include <cstdint>
#include <span>

#include "core/SharedState.h"

namespace vt::protocol {

constexpr std::uint32_t kHelloLength = 3;            // "QDT", answered by "QDT"
constexpr std::uint32_t kReadRequestLength = 4;      // "RM", address low, address high
constexpr std::uint32_t kWriteReplyLength = 3;       // acknowledgement at offset 2
constexpr std::uint32_t kExecuteLength = 2;          // "EX", answered by "EX"
constexpr std::uint32_t kInterfaceReplyLength = 6;   // interface pair at offsets 2 and 3
constexpr std::uint8_t kWriteAccepted = 1;

// A read reply: "RM", n data bytes, checksum, one more byte.
constexpr std::uint32_t ReadReplyLength(std::uint32_t dataBytes) { return dataBytes + 4; }
// A write request: "WM", address low, address high, n data bytes, checksum.
constexpr std::uint32_t WriteRequestLength(std::uint32_t dataBytes) { return dataBytes + 5; }

constexpr std::uint8_t AddressLow(std::uint32_t address) { return static_cast<std::uint8_t>(address % 256); }
constexpr std::uint8_t AddressHigh(std::uint32_t address) { return static_cast<std::uint8_t>((address / 256) % 256); }
// Start of a memory frame's checksum; the term 8 is the same for every block size.
constexpr std::uint8_t ChecksumSeed(std::uint32_t address) {
    return static_cast<std::uint8_t>(AddressLow(address) ^ AddressHigh(address) ^ 8);
}
// Seed XOR every data byte.
std::uint8_t FrameChecksumOf(std::uint32_t address, std::span<const std::uint8_t> data);

void BuildHello(SharedState& s);
void BuildExecute(SharedState& s);
void BuildInterfaceQuery(SharedState& s);
void BuildReadRequest(SharedState& s, std::uint32_t address);
// Also leaves the frame's checksum in FrameChecksum.
void BuildWriteRequest(SharedState& s, std::uint32_t address, std::span<const std::uint8_t> data);

bool IsHelloReply(const SharedState& s);     // "QDT", case-sensitive
bool IsExecuteReply(const SharedState& s);   // "EX"
bool HasReadHeader(const SharedState& s);    // offsets 0 and 1 are "RM"
bool IsWriteAccepted(const SharedState& s);  // offset 2 holds 1
// The data of a read reply equals `expected` and its checksum is right. FrameChecksum
// is seeded from `address` and folds in each expected byte as it matches.
bool ReadReplyMatches(SharedState& s, std::uint32_t address, std::span<const std::uint8_t> expected);
// The checksum after `dataBytes` data bytes of a read reply is right (data not compared).
bool ReadReplyChecksumValid(const SharedState& s, std::uint32_t address, std::uint32_t dataBytes);

}  // namespace vt::protocol
