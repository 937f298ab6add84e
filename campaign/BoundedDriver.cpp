#include "BoundedDriver.h"

#include <cstdlib>

namespace vt::campaign {

void BoundedDriver::Charge(const char* call) noexcept {
    ++calls_;
    std::string why;
    if (calls_ > bounds_.maxCalls) {
        why = "more than " + std::to_string(bounds_.maxCalls) + " driver calls";
    } else if (const auto now = clock_(); now > bounds_.maxVirtualTime) {
        why = "virtual clock past " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bounds_.maxVirtualTime).count()) + " s";
    } else {
        return;
    }
    overrun_(why + " (at " + call + ")");
    std::abort();
}

FtStatus BoundedDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    Charge("FT_OpenEx");
    return inner_.FT_OpenEx(arg, flags, handle);
}

FtStatus BoundedDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    Charge("FT_SetBitMode");
    return inner_.FT_SetBitMode(h, mask, mode);
}

FtStatus BoundedDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept {
    Charge("FT_SetBaudRate");
    return inner_.FT_SetBaudRate(h, baud);
}

FtStatus BoundedDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                          std::uint8_t xoff) noexcept {
    Charge("FT_SetFlowControl");
    return inner_.FT_SetFlowControl(h, flow, xon, xoff);
}

FtStatus BoundedDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept {
    Charge("FT_SetLatencyTimer");
    return inner_.FT_SetLatencyTimer(h, ms);
}

FtStatus BoundedDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    Charge("FT_SetUSBParameters");
    return inner_.FT_SetUSBParameters(h, inSize, outSize);
}

FtStatus BoundedDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                  std::uint8_t parity) noexcept {
    Charge("FT_SetDataCharacteristics");
    return inner_.FT_SetDataCharacteristics(h, wordLength, stopBits, parity);
}

FtStatus BoundedDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                    std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    Charge("FT_SetChars");
    return inner_.FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled);
}

FtStatus BoundedDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    Charge("FT_SetTimeouts");
    return inner_.FT_SetTimeouts(h, readMs, writeMs);
}

FtStatus BoundedDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                                 std::uint32_t* written) noexcept {
    Charge("FT_Write");
    return inner_.FT_Write(h, buffer, count, written);
}

FtStatus BoundedDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                                std::uint32_t* returned) noexcept {
    Charge("FT_Read");
    return inner_.FT_Read(h, buffer, count, returned);
}

FtStatus BoundedDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    Charge("FT_Purge");
    return inner_.FT_Purge(h, mask);
}

FtStatus BoundedDriver::FT_Close(FtHandle h) noexcept {
    Charge("FT_Close");
    return inner_.FT_Close(h);
}

}  // namespace vt::campaign
