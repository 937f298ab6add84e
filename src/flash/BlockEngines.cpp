#include "flash/BlockEngines.h"

#include <span>

#include "link/VDPModule.h"
#include "protocol/Frames.h"

namespace vt {
namespace {

constexpr std::int32_t kWordBlockBytes = 8;
constexpr std::int32_t kWordsPerBlock = 4;

// A block of `length` image bytes from `first`, or an empty span when it would reach
// outside ImageBuffer (a range that does not fit the image is refused, never read past).
std::span<const std::uint8_t> ImageBlock(const SharedState& s, std::int32_t first, std::int32_t length) {
    if (first < 0 || length < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(length) > s.ImageBuffer.size())
        return {};
    return {s.ImageBuffer.data() + first, static_cast<std::size_t>(length)};
}

// Compares a read reply's data with `expected`, folding each matching byte into
// FrameChecksum, then checks the reply's checksum byte.
bool ReplyMatchesImage(SharedState& s, std::uint32_t address, std::span<const std::uint8_t> expected) {
    s.FrameChecksum = protocol::ChecksumSeed(address);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (s.ReceiveBuffer[2 + i] != expected[i]) return false;
        s.FrameChecksum ^= expected[i];
    }
    return s.ReceiveBuffer[2 + expected.size()] == s.FrameChecksum;
}

// A frame of `length` bytes fits the link's buffers; a block size whose request or
// reply would not is refused like a block outside the image.
bool FitsFrame(std::uint32_t length) { return length <= kFrameBufferSize; }

// One failed attempt spends one unit; true when that was the last one.
bool SpendBudget(SharedState& s) { return --s.RetryBudget == 0; }

void AcceptWordBlock(Context& c) {
    ++c.state.ProgressCount;
    c.screen.SetProgressValue(c.state.ProgressCount);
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
    return !FlashStopped(c) && ExchangeFrame(c, replyLength);
}

bool SendWriteRequest(Context& c) {
    c.state.DeviceWriteBegun = true;
    return ExchangeFrame(c, protocol::kWriteReplyLength);
}

void WriteWordBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t end = s.RangeEnd;
    s.RetryBudget = kRetryBudget;
    for (std::int32_t address = s.RangeStart; address <= end; address += kWordsPerBlock) {
        if (!PumpEvents(c)) return;
        const auto block = ImageBlock(s, s.ImageOffset, kWordBlockBytes);
        if (block.empty()) {
            s.OperationResult = -1;
            return;
        }
        protocol::BuildWriteRequest(s, static_cast<std::uint32_t>(address), block);
        s.ImageOffset = static_cast<std::int16_t>(s.ImageOffset + kWordBlockBytes);
        // A failed attempt resends the same frame; the offset is not moved back.
        while (!(SendWriteRequest(c) && protocol::IsWriteAccepted(s))) {
            if (!PumpEvents(c)) return;
            if (SpendBudget(s)) {
                s.OperationResult = -1;
                return;
            }
        }
        AcceptWordBlock(c);
    }
}

void VerifyWordBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t end = s.RangeEnd;
    s.RetryBudget = kRetryBudget;
    for (std::int32_t address = s.RangeStart; address <= end; address += kWordsPerBlock) {
        const std::int16_t blockOffset = s.ImageOffset;
        const auto expected = ImageBlock(s, blockOffset, kWordBlockBytes);
        if (expected.empty()) {
            s.OperationResult = -1;
            return;
        }
        while (true) {
            if (!PumpEvents(c)) return;
            protocol::BuildReadRequest(s, static_cast<std::uint32_t>(address));
            if (ExchangeFrame(c, protocol::ReadReplyLength(kWordBlockBytes)) && protocol::HasReadHeader(s) &&
                ReplyMatchesImage(s, static_cast<std::uint32_t>(address), expected))
                break;
            if (SpendBudget(s)) {
                s.OperationResult = -1;
                return;
            }
        }
        s.ImageOffset = static_cast<std::int16_t>(blockOffset + kWordBlockBytes);
        AcceptWordBlock(c);
    }
}

void WriteByteBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t end = s.RangeEnd;
    const std::int32_t size = s.WriteBlockSize;
    s.RetryBudget = kRetryBudget;
    for (std::int32_t address = s.RangeStart; address <= end && size > 0; address += size) {
        c.screen.SetProgressValue(address - s.RangeStart);
        if (!PumpEvents(c)) return;
        const auto block = ImageBlock(s, address, size);
        if (block.empty() || !FitsFrame(protocol::WriteRequestLength(static_cast<std::uint32_t>(size)))) {
            s.OperationResult = -1;
            return;
        }
        protocol::BuildWriteRequest(s, static_cast<std::uint32_t>(address), block);
        while (true) {
            const bool linkOk = SendWriteRequest(c);
            if (linkOk && protocol::IsWriteAccepted(s)) break;
            if (!PumpEvents(c)) return;
            if (SpendBudget(s)) {
                s.OperationResult = linkOk ? -1 : -2;
                return;
            }
        }
    }
    s.OperationResult = 0;
}

void VerifyByteBlocks(Context& c) {
    auto& s = c.state;
    const std::int32_t end = s.RangeEnd;
    const std::int32_t size = s.VerifyBlockSize;
    s.RetryBudget = kRetryBudget;
    for (std::int32_t address = s.RangeStart; address <= end && size > 0; address += size) {
        c.screen.SetProgressValue(address + 2 * s.ImageWordCount - 2 * s.RangeStart);
        const auto expected = ImageBlock(s, address, size);
        if (expected.empty() || !FitsFrame(protocol::ReadReplyLength(static_cast<std::uint32_t>(size)))) {
            s.OperationResult = -1;
            return;
        }
        while (true) {
            if (!PumpEvents(c)) return;
            protocol::BuildReadRequest(s, static_cast<std::uint32_t>(address));
            const bool linkOk = ExchangeFrame(c, protocol::ReadReplyLength(static_cast<std::uint32_t>(size))) &&
                                protocol::HasReadHeader(s);
            if (linkOk && ReplyMatchesImage(s, static_cast<std::uint32_t>(address), expected)) break;
            // A data failure lets the window breathe before the budget is charged.
            if (linkOk && !PumpEvents(c)) return;
            if (SpendBudget(s)) {
                s.OperationResult = linkOk ? -1 : -2;
                return;
            }
        }
    }
    s.OperationResult = 0;
}

}  // namespace vt
