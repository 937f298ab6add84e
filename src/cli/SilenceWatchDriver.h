/*
 * Wraps another AdapterDriver and forwards every call to it with the same arguments and result.
 * Only FT_Read also inspects what came back. The wrapper owns the inner driver, and its counter
 * covers every read since construction and is never reset. A stretch of work is therefore measured
 * by the difference between two ShortReads() readings.
 */
#pragma once
// A driver that passes every call on and counts the reads that came back short: the
// device did not answer in time. A station uses it to learn whether a unit went
// silent during a flash, which is when it may have been swapped for another.

#include <memory>

#include "link/AdapterDriver.h"

namespace vt::cli {

class SilenceWatchDriver final : public AdapterDriver {
public:
    // Precondition: `inner` must not be null, since every member dereferences it.
    explicit SilenceWatchDriver(std::unique_ptr<AdapterDriver> inner) : inner_(std::move(inner)) {}

    // Reads that returned fewer bytes than asked for, or failed, so far.
    int ShortReads() const { return shortReads_; }

    // Name, emulation flag, listings and close failure all come from the inner driver, so the
    // wrapper does not show in names or listings.
    std::string Name() const override { return inner_->Name(); }
    bool IsEmulated() const noexcept override { return inner_->IsEmulated(); }
    std::vector<AdapterListing> ListAdapters() override { return inner_->ListAdapters(); }
    std::string CloseFailure() const override { return inner_->CloseFailure(); }
    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override {
        return inner_->FT_OpenEx(arg, flags, handle);
    }
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override {
        return inner_->FT_GetDeviceInfo(h, description, serial);
    }
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override {
        return inner_->FT_SetBitMode(h, mask, mode);
    }
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override { return inner_->FT_SetBaudRate(h, baud); }
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override {
        return inner_->FT_SetFlowControl(h, flow, xon, xoff);
    }
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override {
        return inner_->FT_SetLatencyTimer(h, ms);
    }
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override {
        return inner_->FT_SetUSBParameters(h, inSize, outSize);
    }
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override {
        return inner_->FT_SetDataCharacteristics(h, wordLength, stopBits, parity);
    }
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                         std::uint8_t errorEnabled) noexcept override {
        return inner_->FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled);
    }
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override {
        return inner_->FT_SetTimeouts(h, readMs, writeMs);
    }
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override {
        return inner_->FT_Write(h, buffer, count, written);
    }
    // The inner status is returned as it came, so callers see the same result as without the
    // wrapper.
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        const FtStatus status = inner_->FT_Read(h, buffer, count, returned);
        // A read counts as short when it fails, when no count pointer was given, or when fewer
        // bytes came back than asked. For example, asking for 64 and getting 40 adds one.
        if (status != FT_OK || returned == nullptr || *returned < count) ++shortReads_;
        return status;
    }
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override { return inner_->FT_Purge(h, mask); }
    // Closing passes straight through; the count is kept across a close and a later open.
    FtStatus FT_Close(FtHandle h) noexcept override { return inner_->FT_Close(h); }

private:
    std::unique_ptr<AdapterDriver> inner_;
    // Only grows: incremented in FT_Read and read through ShortReads().
    int shortReads_ = 0;
};

}  // namespace vt::cli
