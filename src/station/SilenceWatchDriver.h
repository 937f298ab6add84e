#pragma once
// A driver that passes every call on and watches how the unit answers: it counts the
// reads that came back short (the device did not answer in time) and the exchanges in
// a row that the unit did not answer at all. A station uses it to learn whether a unit
// went silent during a flash, which is when it may have been swapped for another, and
// when it was silent long enough to count as taken away.

#include <memory>

#include "core/ForwardingDriver.h"

namespace vt::cli {

class SilenceWatchDriver final : public ForwardingDriver {
public:
    explicit SilenceWatchDriver(std::unique_ptr<AdapterDriver> inner)
        : ForwardingDriver(*inner), inner_(std::move(inner)) {}

    // Reads that returned fewer bytes than asked for, or failed, so far.
    int ShortReads() const { return shortReads_; }

    // An adapter that echoes each request (the serial link) reads the request back
    // before the reply: those bytes are no answer of the unit.
    void SetEchoesRequests(bool echoes) { echoes_ = echoes; }
    // Exchanges in a row, up to the latest, whose request went out and to which the
    // unit sent back nothing at all.
    int UnansweredExchangesInARow() const { return unansweredBefore_ + (LatestUnanswered() ? 1 : 0); }
    void ForgetSilence() {
        unansweredBefore_ = 0;
        requestSent_ = false;
    }

    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override {
        if (LatestUnanswered()) ++unansweredBefore_;
        else if (requestSent_) unansweredBefore_ = 0;
        const FtStatus status = ForwardingDriver::FT_Write(h, buffer, count, written);
        // A request the adapter could not send tells nothing of the unit.
        requestSent_ = status == FT_OK;
        requestLength_ = count;
        bytesSinceRequest_ = 0;
        return status;
    }

    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        const FtStatus status = ForwardingDriver::FT_Read(h, buffer, count, returned);
        if (status != FT_OK || returned == nullptr || *returned < count) ++shortReads_;
        if (returned != nullptr) bytesSinceRequest_ += *returned;
        return status;
    }

private:
    bool LatestUnanswered() const {
        return requestSent_ && bytesSinceRequest_ <= (echoes_ ? requestLength_ : 0);
    }

    std::unique_ptr<AdapterDriver> inner_;
    int shortReads_ = 0;
    bool echoes_ = false;
    bool requestSent_ = false;
    std::uint32_t requestLength_ = 0;
    std::uint64_t bytesSinceRequest_ = 0;
    int unansweredBefore_ = 0;
};

}  // namespace vt::cli
