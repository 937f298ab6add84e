/*
 * Sends each request to the emulator unchanged, takes back everything the device queued in reply,
 * and hands it to the host through its own first-in, first-out byte queue, where each byte carries
 * the host read number from which it may be read. FT_Write drains the emulator, passes a serial
 * link's echo through, records the untouched reply, and asks the directive callback what becomes
 * of this exchange. Deliver applies the directive and Queue schedules the bytes. FT_Read counts
 * host reads and returns the bytes that are due. FT_Purge drops those due bytes and FT_Close
 * empties the queue. Each of these four calls spends one unit of the budget.
 */
#include "support/TamperingDriver.h"

#include <algorithm>
#include <array>

namespace vt::fuzz {

ReplyDirective ReadDirective(FuzzInput& in) {
    ReplyDirective d;
    // The action byte is taken modulo Count, so every byte names an action; with eight actions, 13
    // picks Delay (13 % 8 = 5).
    d.action = static_cast<ReplyAction>(in.Byte() % static_cast<std::uint8_t>(ReplyAction::Count));
    switch (d.action) {
        case ReplyAction::Truncate:
        case ReplyAction::Delay:
            d.a = in.Byte();
            break;
        case ReplyAction::Garble:
        case ReplyAction::Split:
            d.a = in.Byte();
            d.b = in.Byte();
            break;
        case ReplyAction::Replace:
            // A length byte, then up to that many bytes (fewer if the input ends), so a
            // replacement is 0 to 255 bytes.
            d.bytes = in.Bytes(in.Byte());
            break;
        default:
            break;
    }
    return d;
}

std::vector<std::uint8_t> TamperingDriver::Drain(FtHandle h) {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 512> chunk{};
    while (true) {
        std::uint32_t n = 0;
        inner_.FT_Read(h, chunk.data(), static_cast<std::uint32_t>(chunk.size()), &n);
        // Stops at the first read that returns no bytes.
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::min<std::size_t>(n, chunk.size()));
    }
}

void TamperingDriver::Queue(const std::vector<std::uint8_t>& bytes, std::uint64_t delayReads, bool ioErrorAtEnd) {
    // The line is first in, first out: nothing overtakes a byte held back.
    std::uint64_t ready = reads_ + 1 + delayReads;
    // Never earlier than the last queued byte, so readiness does not decrease along the queue and
    // a byte queued without delay waits behind held-back ones.
    if (!toHost_.empty()) ready = std::max(ready, toHost_.back().readyAtRead);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the reply's last byte carries the error, so the read that takes it reports
        // FT_IO_ERROR.
        toHost_.push_back({bytes[i], ready, ioErrorAtEnd && i + 1 == bytes.size()});
    }
}

void TamperingDriver::Deliver(std::vector<std::uint8_t> reply, const ReplyDirective& d) {
    switch (d.action) {
        case ReplyAction::Pass:
            break;
        case ReplyAction::Drop:
            reply.clear();
            break;
        case ReplyAction::Truncate:
            // Keeps at most size − 1 bytes, so a non-empty reply always loses at least one; a
            // 5-byte reply keeps 4 with a = 200 and 2 with a = 2.
            reply.resize(std::min<std::size_t>(d.a, reply.size() == 0 ? 0 : reply.size() - 1));
            break;
        case ReplyAction::Replace:
            reply = d.bytes;
            break;
        case ReplyAction::Garble:
            // The offset wraps modulo the reply's size, and a zero mask becomes 0xFF, so a
            // non-empty reply always has one byte changed.
            if (!reply.empty()) reply[d.a % reply.size()] ^= d.b == 0 ? 0xFF : d.b;
            break;
        case ReplyAction::Delay:
            // Holds the whole reply 1 to 4 reads beyond the next (1 + a % 4).
            Queue(reply, 1 + d.a % 4, false);
            return;
        case ReplyAction::Split: {
            // For a 6-byte reply with a = 10 and b = 1, the first 10 % 6 = 4 bytes are readable at
            // the next read and the last 2 at the third. When first is 0, the whole reply is held
            // back.
            const std::size_t first = reply.empty() ? 0 : d.a % reply.size();
            Queue({reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(first)}, 0, false);
            Queue({reply.begin() + static_cast<std::ptrdiff_t>(first), reply.end()}, 1 + d.b % 4, false);
            return;
        }
        case ReplyAction::IoError:
            // An empty reply queues nothing, so no read reports the error.
            Queue(reply, 0, true);
            return;
        case ReplyAction::Count:
            break;
    }
    Queue(reply, 0, false);
}

FtStatus TamperingDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                                   std::uint32_t* written) noexcept {
    budget_.Spend();
    // A failed write drains nothing and uses up no directive, so exchanges count only writes the
    // emulator accepted.
    const FtStatus status = inner_.FT_Write(h, buffer, count, written);
    if (status != FT_OK) return status;
    std::vector<std::uint8_t> bytes = Drain(h);
    // The serial link echoes the request before the device answers it.
    const std::size_t echo = inner_.OpenKind() == kSerialLink ? std::min<std::size_t>(count, bytes.size()) : 0;
    Queue({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(echo)}, 0, false);
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(echo));
    // Stored before the directive is applied and without the echo.
    deviceReplies_.push_back(bytes);
    // The pre-increment numbers exchanges from 1.
    Deliver(std::move(bytes), directive_(++exchanges_));
    return status;
}

FtStatus TamperingDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                                  std::uint32_t* returned) noexcept {
    budget_.Spend();
    // The emulator keeps its own checks of the handle and of the arguments.
    std::uint32_t none = 0;
    // Reading zero bytes takes nothing from the emulator and only its status matters; a failing
    // call returns before it is counted as a host read.
    const FtStatus status = inner_.FT_Read(h, buffer, 0, &none);
    if (status != FT_OK) return status;
    // Host reads are numbered from 1, the same numbering as readyAtRead.
    ++reads_;
    std::uint32_t n = 0;
    bool ioError = false;
    // Stops at count, at the end of the queue, or at the first byte not yet due; because readiness
    // does not decrease, no due byte lies behind one that is not.
    while (n < count && !toHost_.empty() && toHost_.front().readyAtRead <= reads_) {
        buffer[n++] = toHost_.front().value;
        ioError = ioError || toHost_.front().ioError;
        toHost_.pop_front();
    }
    *returned = n;
    // The bytes taken are still reported in *returned along with the error status.
    return ioError ? FT_IO_ERROR : FT_OK;
}

FtStatus TamperingDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    budget_.Spend();
    const FtStatus status = inner_.FT_Purge(h, mask);
    // A failed purge, or one that clears only the transmit side, leaves the queue as it is.
    if (status == FT_OK && (mask & FT_PURGE_RX) != 0) {
        // Bytes held back are still on the line and arrive after the purge.
        std::erase_if(toHost_, [&](const HostByte& b) { return b.readyAtRead <= reads_ + 1; });
    }
    return status;
}

FtStatus TamperingDriver::FT_Close(FtHandle h) noexcept {
    budget_.Spend();
    const FtStatus status = inner_.FT_Close(h);
    // Closing drops every queued byte, including held-back ones.
    if (status == FT_OK) toHost_.clear();
    return status;
}

}  // namespace vt::fuzz
