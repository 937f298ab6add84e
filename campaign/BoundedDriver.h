#pragma once
// A driver that passes every call on to another and ends the run once it has gone on
// too long: past a number of driver calls or past a point of the emulator's virtual
// clock. A procedure that loops for ever on a dead link is caught here, long before
// the wall-clock limit, and reported as a hang.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "link/AdapterDriver.h"

namespace vt::campaign {

struct RunBounds {
    std::uint64_t maxCalls = 200'000;
    std::chrono::nanoseconds maxVirtualTime = std::chrono::minutes(30);
};

class BoundedDriver final : public AdapterDriver {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    // Called once a bound is passed, with the reason; it must not return (the campaign
    // reports the hang and ends the run's process). If it does, the process aborts.
    using Overrun = std::function<void(const std::string& why)>;

    BoundedDriver(AdapterDriver& inner, Clock clock, RunBounds bounds, Overrun overrun)
        : inner_(inner), clock_(std::move(clock)), bounds_(bounds), overrun_(std::move(overrun)) {}

    std::uint64_t Calls() const { return calls_; }

    std::string Name() const override { return inner_.Name(); }
    bool IsEmulated() const noexcept override { return inner_.IsEmulated(); }
    std::vector<AdapterListing> ListAdapters() override { return inner_.ListAdapters(); }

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

private:
    // Counts the call and checks both bounds before it is passed on.
    void Charge(const char* call) noexcept;

    AdapterDriver& inner_;
    Clock clock_;
    RunBounds bounds_;
    Overrun overrun_;
    std::uint64_t calls_ = 0;
};

}  // namespace vt::campaign
