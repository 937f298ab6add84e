#pragma once
// The device's commands as whole exchanges: each function builds its request,
// exchanges it through the exchange it is given and checks the reply. Callers pass
// PlainExchange, or an exchange of their own that first looks whether the user
// stopped the flash. Frame layouts are in Frames.h.

#include <cstdint>
#include <span>

#include "core/Context.h"

namespace vt::protocol {

// Data bytes one memory read brings: four words (8 bytes) from a word-addressed
// device, which is written in the same blocks, and 16 from a byte-addressed one.
constexpr std::uint32_t kWordReadBytes = 8;
constexpr std::uint32_t kByteReadBytes = 16;

// Sends the request in SendBuffer and receives `replyLength` bytes into ReceiveBuffer;
// true when the link carried both.
using Exchange = bool (*)(Context& c, std::uint32_t replyLength);
// The link's exchange, with nothing around it.
bool PlainExchange(Context& c, std::uint32_t replyLength);

// LinkFailure: the exchange failed (LinkStatus says how, or the caller's exchange
// refused to send); Refused: the reply came but is not the answer.
enum class Reply { Ok, LinkFailure, Refused };
enum class ReadCheck { None, Header, HeaderAndChecksum };  // what a memory read checks

Reply Hello(Context& c, Exchange exchange = PlainExchange);    // echo "QDT"
Reply Execute(Context& c, Exchange exchange = PlainExchange);  // echo "EX"
// Ok once the reply arrived; the interface pair is at ReceiveBuffer offsets 2 and 3.
Reply QueryInterface(Context& c, Exchange exchange = PlainExchange);
// Ok when the device acknowledged the block. FrameChecksum holds the frame's checksum.
Reply WriteMemory(Context& c, std::uint32_t address, std::span<const std::uint8_t> data,
                  Exchange exchange = PlainExchange);
// Reads `dataBytes` at `address`; the data is at ReceiveBuffer offset 2 on.
Reply ReadMemory(Context& c, std::uint32_t address, std::uint32_t dataBytes, ReadCheck check,
                 Exchange exchange = PlainExchange);
// Receives only the first `replyLength` bytes of a read's reply and checks its header;
// the rest stays in the adapter's queue for a purge.
Reply ReadMemoryHead(Context& c, std::uint32_t address, std::uint32_t replyLength);
// Receives the rest of a reply whose first ReceiveLength bytes are in ReceiveBuffer,
// so that it holds the first `replyLength`; true when the link carried them.
bool ReceiveRest(Context& c, std::uint32_t replyLength);

// A read whose header and checksum must hold, since its data is kept: a failed one is
// purged (the rest of a garbled or late reply must not pass for the next) and repeated.
// Each failure spends one of `attemptsLeft`. False when the last was spent, or at once
// when the exchange was refused because the user stopped (FlashInterrupted).
bool ReadMemoryIntact(Context& c, std::uint32_t address, std::uint32_t dataBytes, std::int32_t& attemptsLeft,
                      Exchange exchange);

// Empties both adapter queues, so that nothing left of an earlier reply is read as the
// next; true when the link did.
bool Purge(Context& c);

}  // namespace vt::protocol
