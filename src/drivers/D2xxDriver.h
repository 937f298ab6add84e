#pragma once
// The adapter driver on the vendor's own D2XX library: every call goes straight to the
// library's function of the same name, so its semantics are the vendor's.

#include <memory>

#include "drivers/D2xxLibrary.h"
#include "core/AdapterDriver.h"

namespace vt {

class D2xxDriver final : public AdapterDriver {
public:
    explicit D2xxDriver(std::unique_ptr<D2xxLibrary> library);

    DriverCapabilities Capabilities() const override {
        return {.name = "d2xx", .listsWithoutOpening = f_.HasDeviceList()};
    }
    // With the library's device-information calls: every device it lists, with its
    // serial; each of ours not open elsewhere is opened by serial and closed again to
    // see whether it can be. Without them each of the three adapter descriptions is
    // tried with FT_OpenEx and closed again, and every listing notes that serials are
    // unknown. An adapter that is present but will not open is listed with a note on
    // why that usually is.
    std::vector<AdapterListing> ListAdapters() override;
    // FT_GetDeviceInfo when the library has it, else FT_NOT_SUPPORTED.
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override;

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
    std::vector<AdapterListing> ListByDescription();
    std::vector<AdapterListing> ListFromDeviceList();
    // FT_OK, or FT_DEVICE_NOT_OPENED with the usual reason noted in `listing`.
    void ProbeOpen(AdapterListing& listing, const char* arg, std::uint32_t flags);

    std::unique_ptr<D2xxLibrary> library_;
    const D2xxFunctions& f_;
};

}  // namespace vt
