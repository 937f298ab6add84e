#include "flash/BlockEngines.h"

#include <span>

#include "protocol/Frames.h"

namespace vt {
namespace {

using protocol::ReadCheck;
using protocol::Reply;

constexpr auto kWordBlockBytes = static_cast<std::int32_t>(protocol::kWordReadBytes);
constexpr std::int32_t kWordsPerBlock = 4;

// A block of `length` image bytes from `first`, or an empty span when it would reach
// outside ImageBuffer or its frame of `frameLength` bytes would not fit the link's
// buffers (such a block is refused, never read past).
std::span<const std::uint8_t> ImageBlock(const SharedState& s, std::int32_t first, std::int32_t length,
                                         std::uint32_t frameLength = 0) {
    if (first < 0 || length < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(length) > s.ImageBuffer.size() ||
        frameLength > kFrameBufferSize)
        return {};
    return {s.ImageBuffer.data() + first, static_cast<std::size_t>(length)};
}

// One failed attempt spends one unit; when that was the last, the call ends with `result`.
bool SpendBudget(SharedState& s, std::int16_t result) {
    if (--s.RetryBudget != 0) return false;
    s.OperationResult = result;
    return true;
}

// A block outside the image, or one that does not fit a frame, ends the call at once.
bool RefuseBlock(SharedState& s) {
    s.OperationResult = -1;
    return false;
}

// Runs `step` on each block address from RangeStart to RangeEnd, `stride` apart, with
// a fresh budget; false as soon as a step fails.
template <typename Step>
bool EachBlock(Context& c, std::int32_t stride, Step step) {
    auto& s = c.state;
    const std::int32_t end = s.RangeEnd;
    s.RetryBudget = kRetryBudget;
    for (std::int32_t address = s.RangeStart; address <= end && stride > 0; address += stride) {
        if (!step(address)) return false;
    }
    return true;
}

void AcceptWordBlock(Context& c) {
    ++c.state.ProgressCount;
    c.screen.SetProgressValue(c.state.ProgressCount);
}

// How the two families' engines take a failed attempt: the result when the budget ends
// on a lost link, and whether a differing block lets the window breathe first.
struct Family {
    std::int16_t linkLost;
    bool pumpAfterDataFailure;
};
constexpr Family kWordFamily{-1, false};
constexpr Family kByteFamily{-2, true};

// Sends one block until the device accepts it, events pumped after each failed
// attempt; a failed attempt sends the same frame again. False when the user stopped
// or the budget ran out (OperationResult -1 for a refused block, or the family's
// result for a lost link).
bool WriteBlock(Context& c, std::int32_t address, std::span<const std::uint8_t> block, const Family& family) {
    while (true) {
        const Reply reply = protocol::WriteMemory(c, static_cast<std::uint32_t>(address), block, WriteExchange);
        if (reply == Reply::Ok) return true;
        if (!PumpEvents(c)) return false;
        if (SpendBudget(c.state, reply == Reply::Refused ? -1 : family.linkLost)) return false;
    }
}

// Reads one block back until it equals `expected`, events pumped before each attempt;
// a reply without its header counts as a lost link, like no reply at all. False as
// WriteBlock, with -1 for differing data.
bool VerifyBlock(Context& c, std::int32_t address, std::span<const std::uint8_t> expected, const Family& family) {
    const auto at = static_cast<std::uint32_t>(address);
    const auto size = static_cast<std::uint32_t>(expected.size());
    while (true) {
        if (!PumpEvents(c)) return false;
        const bool linkOk = protocol::ReadMemory(c, at, size, ReadCheck::Header) == Reply::Ok;
        if (linkOk && protocol::ReadReplyMatches(c.state, at, expected)) return true;
        if (linkOk && family.pumpAfterDataFailure && !PumpEvents(c)) return false;
        if (SpendBudget(c.state, linkOk ? -1 : family.linkLost)) return false;
    }
}

}  // namespace

bool FlashStopped(Context& c) {
    auto& s = c.state;
    if (!s.FlashInterrupted && !c.screen.StopRequested()) return false;
    s.FlashInterrupted = true;
    s.OperationResult = -1;
    return true;
}

bool PumpEvents(Context& c) {
    c.screen.PumpEvents();
    return !FlashStopped(c);
}

bool FlashExchange(Context& c, std::uint32_t replyLength) {
    return !FlashStopped(c) && protocol::PlainExchange(c, replyLength);
}

bool WriteExchange(Context& c, std::uint32_t replyLength) {
    c.state.DeviceWriteBegun = true;
    return protocol::PlainExchange(c, replyLength);
}

void WriteWordBlocks(Context& c) {
    auto& s = c.state;
    EachBlock(c, kWordsPerBlock, [&](std::int32_t address) {
        if (!PumpEvents(c)) return false;
        const auto block = ImageBlock(s, s.ImageOffset, kWordBlockBytes);
        if (block.empty()) return RefuseBlock(s);
        s.ImageOffset = static_cast<std::int16_t>(s.ImageOffset + kWordBlockBytes);  // not moved back on a retry
        if (!WriteBlock(c, address, block, kWordFamily)) return false;
        AcceptWordBlock(c);
        return true;
    });
}

void VerifyWordBlocks(Context& c) {
    auto& s = c.state;
    EachBlock(c, kWordsPerBlock, [&](std::int32_t address) {
        const auto expected = ImageBlock(s, s.ImageOffset, kWordBlockBytes);
        if (expected.empty()) return RefuseBlock(s);
        if (!VerifyBlock(c, address, expected, kWordFamily)) return false;
        s.ImageOffset = static_cast<std::int16_t>(s.ImageOffset + kWordBlockBytes);
        AcceptWordBlock(c);
        return true;
    });
}

void WriteByteBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t size = s.WriteBlockSize;
    const bool whole = EachBlock(c, size, [&](std::int32_t address) {
        c.screen.SetProgressValue(address - s.RangeStart);
        if (!PumpEvents(c)) return false;
        const auto block = ImageBlock(s, address, size, protocol::WriteRequestLength(static_cast<std::uint32_t>(size)));
        if (block.empty()) return RefuseBlock(s);
        return WriteBlock(c, address, block, kByteFamily);
    });
    if (whole) s.OperationResult = 0;
}

void VerifyByteBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t size = s.VerifyBlockSize;
    const bool whole = EachBlock(c, size, [&](std::int32_t address) {
        c.screen.SetProgressValue(address + 2 * s.ImageWordCount - 2 * s.RangeStart);
        const auto expected = ImageBlock(s, address, size, protocol::ReadReplyLength(static_cast<std::uint32_t>(size)));
        if (expected.empty()) return RefuseBlock(s);
        return VerifyBlock(c, address, expected, kByteFamily);
    });
    if (whole) s.OperationResult = 0;
}

}  // namespace vt
