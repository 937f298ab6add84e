/*
 * Implements every `AdapterDriver` call by forwarding it unchanged, with its arguments and return
 * value, to an inner driver held by reference. Each FT_ call first passes its own name to the
 * protected hook `Before`, which does nothing by default. Capabilities, listing and close failure
 * forward without calling `Before`. The inner driver is not owned, so it must outlive this object.
 * A subclass that needs to own it keeps it in its own member and reaches it through `Inner()`.
 */
#pragma once
// A driver that passes every call on to another. Decorators (the command line's trace,
// the tests', the fuzz targets' and the fault campaign's drivers) derive from it and
// override only what they change, so that a call added to the interface is passed on
// by all of them; Before() sees each adapter call by name before it is passed on.

#include "core/AdapterDriver.h"

namespace vt {

class ForwardingDriver : public AdapterDriver {
public:
    // Only a reference is kept: whoever makes this driver keeps `inner` alive.
    explicit ForwardingDriver(AdapterDriver& inner) : inner_(inner) {}

    // Returns the inner value unchanged, so that a wrapped driver reports the same name, emulation
    // flag and listing mode as the driver it wraps.
    DriverCapabilities Capabilities() const override { return inner_.Capabilities(); }
    std::vector<AdapterListing> ListAdapters() override { return inner_.ListAdapters(); }
    std::string CloseFailure() const override { return inner_.CloseFailure(); }

    // A subclass that overrides one of these calls without calling the base version also skips
    // `Before` for that call.
    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override {
        Before("FT_OpenEx");
        return inner_.FT_OpenEx(arg, flags, handle);
    }
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override {
        Before("FT_GetDeviceInfo");
        return inner_.FT_GetDeviceInfo(h, description, serial);
    }
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override {
        Before("FT_SetBitMode");
        return inner_.FT_SetBitMode(h, mask, mode);
    }
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override {
        Before("FT_SetBaudRate");
        return inner_.FT_SetBaudRate(h, baud);
    }
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override {
        Before("FT_SetFlowControl");
        return inner_.FT_SetFlowControl(h, flow, xon, xoff);
    }
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override {
        Before("FT_SetLatencyTimer");
        return inner_.FT_SetLatencyTimer(h, ms);
    }
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override {
        Before("FT_SetUSBParameters");
        return inner_.FT_SetUSBParameters(h, inSize, outSize);
    }
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override {
        Before("FT_SetDataCharacteristics");
        return inner_.FT_SetDataCharacteristics(h, wordLength, stopBits, parity);
    }
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                         std::uint8_t errorEnabled) noexcept override {
        Before("FT_SetChars");
        return inner_.FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled);
    }
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override {
        Before("FT_SetTimeouts");
        return inner_.FT_SetTimeouts(h, readMs, writeMs);
    }
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override {
        Before("FT_Write");
        return inner_.FT_Write(h, buffer, count, written);
    }
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        Before("FT_Read");
        return inner_.FT_Read(h, buffer, count, returned);
    }
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override {
        Before("FT_Purge");
        return inner_.FT_Purge(h, mask);
    }
    FtStatus FT_Close(FtHandle h) noexcept override {
        Before("FT_Close");
        return inner_.FT_Close(h);
    }

protected:
    // Runs inside noexcept calls, so an override that lets an exception escape ends the program.
    virtual void Before(const char* call) noexcept { static_cast<void>(call); }
    // Gives subclasses the inner driver so they can call it directly, bypassing `Before`.
    AdapterDriver& Inner() const { return inner_; }

private:
    AdapterDriver& inner_;
};

}  // namespace vt
