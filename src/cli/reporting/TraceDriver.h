#pragma once
// -v: a driver that passes every call on to the backend and writes one line per call
// to a stream, for a user to send to support:
//   [   0.004412] FT_Write 52 4d 10 00 -> 0 (4 written)
//   [   0.008861] FT_Read 12 -> 0: 52 4d ... (12 read)
// Time is seconds since the driver was made; statuses are the driver's numbers.

#include <chrono>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "core/ForwardingDriver.h"

namespace vt::cli {

class TraceDriver final : public ForwardingDriver {
public:
    TraceDriver(std::unique_ptr<AdapterDriver> inner, std::ostream& trace);

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override;
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override;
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

private:
    // Writes "[time] text -> status"; a failed write to the stream is ignored.
    FtStatus Log(const std::string& text, FtStatus status, const std::string& after = {}) noexcept;

    std::unique_ptr<AdapterDriver> owned_;
    std::ostream& trace_;
    std::chrono::steady_clock::time_point start_;
};

// "52 4d 10 00": bytes in hex, separated by blanks.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace vt::cli
