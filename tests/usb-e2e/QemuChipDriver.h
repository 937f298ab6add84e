#pragma once
// The libftdi backend as the test guest needs it in front of QEMU's emulated FTDI
// chip. Two things differ from our adapters and are bridged here, not in the product:
//  - the chip's product string is fixed, "QEMU USB SERIAL": the adapter descriptions
//    chosen at construction are opened as that string (others go to the backend
//    unchanged, so they are really looked for and not found);
//  - the chip stalls the bit-mode request: FT_SetBitMode goes to the backend, its
//    values and the backend's status are recorded, and FT_OK is returned.
// Every call except the frame traffic (writes, reads, purges) is recorded in order.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AdapterDriver.h"

namespace vt::e2e {

inline constexpr std::string_view kChipDescription = "QEMU USB SERIAL";

struct ChipCall {
    std::string name;
    std::string text;                  // FT_OpenEx: the description the caller asked for
    std::vector<std::uint32_t> args;   // the values after the handle
    FtStatus status = FT_OK;           // what the caller got
    FtStatus backendStatus = FT_OK;    // what the backend returned (differs for FT_SetBitMode)
};

class QemuChipDriver final : public AdapterDriver {
public:
    QemuChipDriver(std::unique_ptr<AdapterDriver> backend, std::vector<std::string> mappedDescriptions);

    DriverCapabilities Capabilities() const override { return backend_->Capabilities(); }
    std::vector<AdapterListing> ListAdapters() override { return backend_->ListAdapters(); }

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override;
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override;
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override;
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override;
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override;
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override;
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override;
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                         std::uint8_t errorEnabled) noexcept override;
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override;
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override;
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override;
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override;
    FtStatus FT_Close(FtHandle h) noexcept override;

    const std::vector<ChipCall>& Calls() const { return calls_; }
    // The statuses other than FT_OK that writes, reads and purges returned, in order.
    const std::vector<FtStatus>& TrafficFailures() const { return trafficFailures_; }
    AdapterDriver& Backend() { return *backend_; }

private:
    FtStatus Record(std::string name, std::vector<std::uint32_t> args, FtStatus status);
    FtStatus Traffic(FtStatus status);

    std::unique_ptr<AdapterDriver> backend_;
    std::vector<std::string> mapped_;
    std::vector<ChipCall> calls_;
    std::vector<FtStatus> trafficFailures_;
};

}  // namespace vt::e2e
