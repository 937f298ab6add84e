#pragma once
// A driver that passes every call on and counts the reads that came back short: the
// device did not answer in time. A station uses it to learn whether a unit went
// silent during a flash, which is when it may have been swapped for another.

#include <memory>

#include "core/ForwardingDriver.h"

namespace vt::cli {

class SilenceWatchDriver final : public ForwardingDriver {
public:
    explicit SilenceWatchDriver(std::unique_ptr<AdapterDriver> inner)
        : ForwardingDriver(*inner), inner_(std::move(inner)) {}

    // Reads that returned fewer bytes than asked for, or failed, so far.
    int ShortReads() const { return shortReads_; }

    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        const FtStatus status = ForwardingDriver::FT_Read(h, buffer, count, returned);
        if (status != FT_OK || returned == nullptr || *returned < count) ++shortReads_;
        return status;
    }

private:
    std::unique_ptr<AdapterDriver> inner_;
    int shortReads_ = 0;
};

}  // namespace vt::cli
