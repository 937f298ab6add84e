#pragma once
// Wraps a driver and counts what the window makes it do: adapter opens and closes,
// frames written, and any call that reaches the adapter after it was closed.

#include <functional>
#include <memory>

#include "link/AdapterDriver.h"

namespace vt::test {

class CountingDriver : public AdapterDriver {
public:
    explicit CountingDriver(std::unique_ptr<AdapterDriver> inner) : inner_(std::move(inner)) {}

    int opens = 0;
    int closes = 0;
    int writes = 0;
    int callsAfterClose = 0;
    // Called after each frame written, with the number of frames so far.
    std::function<void(int)> onWrite;

    std::string Name() const override { return inner_->Name(); }
    bool IsEmulated() const noexcept override { return inner_->IsEmulated(); }
    std::vector<AdapterListing> ListAdapters() override { return inner_->ListAdapters(); }

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override {
        ++opens;
        return inner_->FT_OpenEx(arg, flags, handle);
    }
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override {
        return Note(inner_->FT_SetBitMode(h, mask, mode));
    }
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override {
        return Note(inner_->FT_SetBaudRate(h, baud));
    }
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override {
        return Note(inner_->FT_SetFlowControl(h, flow, xon, xoff));
    }
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override {
        return Note(inner_->FT_SetLatencyTimer(h, ms));
    }
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t in, std::uint32_t out) noexcept override {
        return Note(inner_->FT_SetUSBParameters(h, in, out));
    }
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t w, std::uint8_t s, std::uint8_t p) noexcept override {
        return Note(inner_->FT_SetDataCharacteristics(h, w, s, p));
    }
    FtStatus FT_SetChars(FtHandle h, std::uint8_t e, std::uint8_t ee, std::uint8_t r, std::uint8_t re) noexcept override {
        return Note(inner_->FT_SetChars(h, e, ee, r, re));
    }
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t r, std::uint32_t w) noexcept override {
        return Note(inner_->FT_SetTimeouts(h, r, w));
    }
    FtStatus FT_Write(FtHandle h, const std::uint8_t* b, std::uint32_t n, std::uint32_t* written) noexcept override {
        const FtStatus status = Note(inner_->FT_Write(h, b, n, written));
        ++writes;
        if (onWrite) onWrite(writes);
        return status;
    }
    FtStatus FT_Read(FtHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t* got) noexcept override {
        return Note(inner_->FT_Read(h, b, n, got));
    }
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override { return Note(inner_->FT_Purge(h, mask)); }
    FtStatus FT_Close(FtHandle h) noexcept override {
        const FtStatus status = Note(inner_->FT_Close(h));
        ++closes;
        return status;
    }

private:
    FtStatus Note(FtStatus status) {
        if (closes > 0) ++callsAfterClose;
        return status;
    }

    std::unique_ptr<AdapterDriver> inner_;
};

}  // namespace vt::test
