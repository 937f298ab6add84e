#include "protocol/Commands.h"

#include "link/VDPModule.h"
#include "protocol/Frames.h"

namespace vt::protocol {
namespace {

// The verdict on a reply that arrived.
Reply Verdict(bool replyRight) { return replyRight ? Reply::Ok : Reply::Refused; }

bool ReadReplyPasses(const SharedState& s, std::uint32_t address, std::uint32_t dataBytes, ReadCheck check) {
    if (check == ReadCheck::None) return true;
    return HasReadHeader(s) && (check == ReadCheck::Header || ReadReplyChecksumValid(s, address, dataBytes));
}

}  // namespace

bool PlainExchange(Context& c, std::uint32_t replyLength) { return ExchangeFrame(c, replyLength); }

Reply Hello(Context& c, Exchange exchange) {
    BuildHello(c.state);
    if (!exchange(c, kHelloLength)) return Reply::LinkFailure;
    return Verdict(IsHelloReply(c.state));
}

Reply Execute(Context& c, Exchange exchange) {
    BuildExecute(c.state);
    if (!exchange(c, kExecuteLength)) return Reply::LinkFailure;
    return Verdict(IsExecuteReply(c.state));
}

Reply QueryInterface(Context& c, Exchange exchange) {
    BuildInterfaceQuery(c.state);
    return exchange(c, kInterfaceReplyLength) ? Reply::Ok : Reply::LinkFailure;
}

Reply WriteMemory(Context& c, std::uint32_t address, std::span<const std::uint8_t> data, Exchange exchange) {
    BuildWriteRequest(c.state, address, data);
    if (!exchange(c, kWriteReplyLength)) return Reply::LinkFailure;
    return Verdict(IsWriteAccepted(c.state));
}

Reply ReadMemory(Context& c, std::uint32_t address, std::uint32_t dataBytes, ReadCheck check, Exchange exchange) {
    BuildReadRequest(c.state, address);
    if (!exchange(c, ReadReplyLength(dataBytes))) return Reply::LinkFailure;
    return Verdict(ReadReplyPasses(c.state, address, dataBytes, check));
}

bool ReadMemoryIntact(Context& c, std::uint32_t address, std::uint32_t dataBytes, std::int32_t& attemptsLeft,
                      Exchange exchange) {
    while (ReadMemory(c, address, dataBytes, ReadCheck::HeaderAndChecksum, exchange) != Reply::Ok) {
        if (c.state.FlashInterrupted || --attemptsLeft == 0) return false;
        PurgeAdapter(c);
    }
    return true;
}

}  // namespace vt::protocol
