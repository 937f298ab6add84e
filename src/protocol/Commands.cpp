/*
 * Each command fills SendBuffer through its Build function and passes the expected reply length to
 * the exchange. Exchanged then turns a failed exchange into LinkFailure and a reply its predicate
 * rejects into Refused. A read can stop at its header (ReadMemoryHead) and be completed later by
 * ReceiveRest, which keeps the received head while the link fills the buffer from its start again.
 * ReadMemoryIntact repeats a checked read, with a purge between tries.
 */
#include "protocol/Commands.h"

#include <algorithm>
#include <array>

#include "link/VDPModule.h"
#include "protocol/Frames.h"

namespace vt::protocol {
namespace {

// Exchanges the request in SendBuffer; Ok when the reply passes `replyRight`.
template <typename Check>
Reply Exchanged(Context& c, Exchange exchange, std::uint32_t replyLength, Check replyRight) {
    if (!exchange(c, replyLength)) return Reply::LinkFailure;
    return replyRight(c.state) ? Reply::Ok : Reply::Refused;
}

// None passes any reply; Header needs only the read header; HeaderAndChecksum also needs the
// checksum over the address and data to match.
bool ReadReplyPasses(const SharedState& s, std::uint32_t address, std::uint32_t dataBytes, ReadCheck check) {
    if (check == ReadCheck::None) return true;
    return HasReadHeader(s) && (check == ReadCheck::Header || ReadReplyChecksumValid(s, address, dataBytes));
}

}  // namespace

bool PlainExchange(Context& c, std::uint32_t replyLength) { return ExchangeFrame(c, replyLength); }

Reply Hello(Context& c, Exchange exchange) {
    BuildHello(c.state);
    return Exchanged(c, exchange, kHelloLength, IsHelloReply);
}

Reply Execute(Context& c, Exchange exchange) {
    BuildExecute(c.state);
    return Exchanged(c, exchange, kExecuteLength, IsExecuteReply);
}

Reply QueryInterface(Context& c, Exchange exchange) {
    BuildInterfaceQuery(c.state);
    return Exchanged(c, exchange, kInterfaceReplyLength, [](const SharedState&) { return true; });
}

Reply WriteMemory(Context& c, std::uint32_t address, std::span<const std::uint8_t> data, Exchange exchange) {
    BuildWriteRequest(c.state, address, data);
    return Exchanged(c, exchange, kWriteReplyLength, IsWriteAccepted);
}

Reply ReadMemory(Context& c, std::uint32_t address, std::uint32_t dataBytes, ReadCheck check, Exchange exchange) {
    BuildReadRequest(c.state, address);
    return Exchanged(c, exchange, ReadReplyLength(dataBytes),
                     [&](const SharedState& s) { return ReadReplyPasses(s, address, dataBytes, check); });
}

Reply ReadMemoryHead(Context& c, std::uint32_t address, std::uint32_t replyLength) {
    BuildReadRequest(c.state, address);
    return Exchanged(c, PlainExchange, replyLength, HasReadHeader);
}

bool ReceiveRest(Context& c, std::uint32_t replyLength) {
    auto& s = c.state;
    // ReceiveFrame fills the buffer from its start: keep the head, receive the rest, join them.
    const std::uint32_t headLength = s.ReceiveLength;
    // A head longer than the reply, or a reply larger than the buffer, cannot be joined.
    if (headLength > replyLength || replyLength > kFrameBufferSize) return false;
    std::array<std::uint8_t, kFrameBufferSize> head{};
    std::copy_n(s.ReceiveBuffer.begin(), headLength, head.begin());
    // With 6 bytes held and a 20-byte reply, 14 bytes are received at offset 0, moved to offsets 6
    // to 19 (backward, since the ranges overlap), and the head is copied back in front.
    s.ReceiveLength = replyLength - headLength;
    ReceiveFrame(c);
    std::copy_backward(s.ReceiveBuffer.begin(), s.ReceiveBuffer.begin() + s.ReceiveLength,
                       s.ReceiveBuffer.begin() + replyLength);
    std::copy_n(head.begin(), headLength, s.ReceiveBuffer.begin());
    s.ReceiveLength = replyLength;
    return s.LinkStatus == FT_OK;
}

bool ReadMemoryIntact(Context& c, std::uint32_t address, std::uint32_t dataBytes, std::int32_t& attemptsLeft,
                      Exchange exchange) {
    while (ReadMemory(c, address, dataBytes, ReadCheck::HeaderAndChecksum, exchange) != Reply::Ok) {
        // With attemptsLeft at 3, the third failure brings it to zero and ends the loop; a stopped
        // flash ends it at once without spending an attempt.
        if (c.state.FlashInterrupted || --attemptsLeft == 0) return false;
        Purge(c);
    }
    return true;
}

bool Purge(Context& c) {
    PurgeAdapter(c);
    return c.state.LinkStatus == FT_OK;
}

}  // namespace vt::protocol
