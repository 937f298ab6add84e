#pragma once
// The adapter driver on libftdi1, keeping the vendor's semantics for every call:
//  - FT_OpenEx scans every FT232R and FT-X bridge, reads each one's product and
//    serial strings through a separate context, compares the description (or, with
//    FT_OPEN_BY_SERIAL_NUMBER, the serial) exactly and opens the first match that
//    opens. FT_GetDeviceInfo answers from the strings read then. Status 2 when no bridge carries the description, 3 when one does but
//    none of those can be opened (no permission, or in use).
//  - FT_SetBaudRate sets exactly the rate asked for, also while CBUS bit-bang is on
//    (libftdi would multiply it by 4 there).
//  - FT_Read waits up to the read time-out (FT_SetTimeouts) for the bytes asked for
//    and returns FT_OK with what arrived; FT_IO_ERROR when the bridge has gone. A
//    read time-out of 0 takes what one USB read brings.
//  - FT_Write is bounded by the write time-out, or by kTransferTimeoutMs when that
//    is 0 ("none"), so a dead bridge cannot hang the program.

#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/LibftdiApi.h"
#include "core/AdapterDriver.h"

namespace vt {

class LibftdiDriver final : public AdapterDriver {
public:
    // Every USB transfer with no time-out of its own (a write whose time-out is 0,
    // and the control requests) ends after this many milliseconds.
    static constexpr int kTransferTimeoutMs = 2000;
    // The USB time-out of the one read made when the read time-out is 0: longer than
    // the chip's default latency timer, so a bridge with data answers within it.
    static constexpr int kSingleReadTimeoutMs = 20;
    // The product ids scanned under vendor 0x0403: FT232R and FT-X.
    static constexpr std::uint16_t kVendorId = 0x0403;
    static constexpr std::uint16_t kProductIds[] = {0x6001, 0x6015};

    explicit LibftdiDriver(std::unique_ptr<LibftdiApi> api = CreateSystemLibftdi());
    ~LibftdiDriver() override;

    DriverCapabilities Capabilities() const override { return {.name = "libftdi"}; }
    // Every bridge found, from the system's record of each: none is opened or claimed.
    // One that another program has claimed is "in use", one this user may not open
    // "no permission", each with a warning saying what to do.
    std::vector<AdapterListing> ListAdapters() override;

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override;
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override;
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override;
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override;
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                               std::uint8_t xoff) noexcept override;
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override;
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override;
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override;
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                         std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept override;
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override;
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override;
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                     std::uint32_t* returned) noexcept override;
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override;
    FtStatus FT_Close(FtHandle h) noexcept override;

private:
    struct Port;
    struct FoundDevice;

    Port* Find(FtHandle h) const;
    // Every bridge under our product ids with its strings, read through a second
    // context; FT_OK or the status the failed enumeration maps to.
    FtStatus Scan(FtdiContext& ctx, std::vector<FoundDevice>& found);
    static AdapterListing ListOne(const FoundDevice& device);

    std::unique_ptr<LibftdiApi> api_;
    std::vector<std::unique_ptr<Port>> ports_;
};

}  // namespace vt
