#pragma once
// The adapter driver on the vendor's own D2XX library: every call goes straight to the
// library's function of the same name, so its semantics are the vendor's.

#include <memory>

#include "drivers/D2xxLibrary.h"
#include "link/AdapterDriver.h"

namespace vt {

class D2xxDriver final : public AdapterDriver {
public:
    explicit D2xxDriver(std::unique_ptr<D2xxLibrary> library);

    std::string Name() const override { return "d2xx"; }
    // The library offers no listing among the thirteen calls, so each of the three
    // adapter descriptions is tried with FT_OpenEx and closed again; an adapter that
    // is present but will not open is listed with a note on why that usually is.
    std::vector<AdapterListing> ListAdapters() override;

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override;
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
    std::unique_ptr<D2xxLibrary> library_;
    const D2xxFunctions& f_;
};

}  // namespace vt
