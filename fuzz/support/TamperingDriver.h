#pragma once
// A driver that sits between the core and an emulated adapter: every call and every
// request reaches the emulator untouched, but each reply the device sends comes back
// to the host as a directive says: as it is, dropped, cut short, replaced, garbled,
// held back for a few reads, split, or completed by a read that reports an I/O error.
// The serial link's echo of a request always comes back as it is.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/ForwardingDriver.h"
#include "emulator/EmulatorDriver.h"
#include "support/CallBudget.h"
#include "support/FuzzInput.h"

namespace vt::fuzz {

enum class ReplyAction : std::uint8_t { Pass, Drop, Truncate, Replace, Garble, Delay, Split, IoError, Count };

struct ReplyDirective {
    ReplyAction action = ReplyAction::Pass;
    std::uint8_t a = 0;  // Truncate: length; Garble: offset; Delay: reads; Split: first part
    std::uint8_t b = 0;  // Garble: mask (0 inverts); Split: reads the rest waits
    std::vector<std::uint8_t> bytes;  // Replace: what the host receives instead
};

// A directive from the input: an action byte, then that action's parameters.
ReplyDirective ReadDirective(FuzzInput& in);

class TamperingDriver final : public ForwardingDriver {
public:
    // `directive` is asked once per request the host writes, with its number from 1.
    TamperingDriver(emu::EmulatorDriver& inner, std::function<ReplyDirective(std::uint32_t)> directive,
                    CallBudget& budget)
        : ForwardingDriver(inner), inner_(inner), directive_(std::move(directive)), budget_(budget) {}

    std::uint32_t Exchanges() const { return exchanges_; }
    // Each request's reply as the device sent it, before the directive was applied.
    const std::vector<std::vector<std::uint8_t>>& DeviceReplies() const { return deviceReplies_; }

    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override;
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override;
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override;
    FtStatus FT_Close(FtHandle h) noexcept override;

private:
    // Every call spends one unit of the budget.
    void Before(const char*) noexcept override { budget_.Spend(); }

    struct HostByte {
        std::uint8_t value;
        std::uint64_t readyAtRead;  // can be read by the host's read with this number
        bool ioError;               // the read that returns it reports FT_IO_ERROR
    };

    // Everything the emulator has queued for the host after a request.
    std::vector<std::uint8_t> Drain(FtHandle h);
    void Queue(const std::vector<std::uint8_t>& bytes, std::uint64_t delayReads, bool ioErrorAtEnd);
    void Deliver(std::vector<std::uint8_t> reply, const ReplyDirective& d);

    emu::EmulatorDriver& inner_;
    std::function<ReplyDirective(std::uint32_t)> directive_;
    CallBudget& budget_;
    std::deque<HostByte> toHost_;
    std::uint64_t reads_ = 0;
    std::uint32_t exchanges_ = 0;
    std::vector<std::vector<std::uint8_t>> deviceReplies_;
};

}  // namespace vt::fuzz
