/*
 * Wraps an owned backend driver and, for each adapter call, first makes the real call and then
 * writes one timestamped line. The line gives the call's name, its arguments, the returned status
 * and, for some calls, the data that came back. Every method returns exactly the status the inner
 * driver gave. Building and writing the line happen inside try/catch, so tracing can neither throw
 * through the noexcept interface nor change a result. Capabilities, listing and close failure are
 * not overridden here, so `ForwardingDriver` passes them straight to the inner driver.
 */
#include "cli/reporting/TraceDriver.h"

#include "platform/Hex.h"

#include <cstdio>
#include <ostream>

namespace vt::cli {
namespace {

// Each value gets a leading blank so the text can follow the call name directly. Example: {3, 32}
// gives " 3 32".
std::string Args(std::initializer_list<std::uint32_t> values) {
    std::string text;
    for (const auto value : values) text.append(" ").append(std::to_string(value));
    return text;
}

}  // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) { return platform::HexOf(bytes, " "); }

TraceDriver::TraceDriver(std::unique_ptr<AdapterDriver> inner, std::ostream& trace)
    : ForwardingDriver(*inner), owned_(std::move(inner)), trace_(trace), start_(std::chrono::steady_clock::now()) {}

FtStatus TraceDriver::Log(const std::string& text, FtStatus status, const std::string& after) noexcept {
    try {
        // Seconds since construction, as a fraction.
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start_;
        char time[32];
        // Width 11 with six decimals. Example: 0.004412 s gives "[   0.004412] ".
        std::snprintf(time, sizeof time, "[%11.6f] ", since.count());
        trace_ << time << text << " -> " << status << after << '\n' << std::flush;
    } catch (...) {
        // The trace is for support; it never changes what the call returns.
    }
    return status;
}

FtStatus TraceDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    // The real call goes first so the line can show its status and its outputs.
    const FtStatus status = Inner().FT_OpenEx(arg, flags, handle);
    try {
        // Any flag other than open-by-serial is labelled as a description.
        const char* by = flags == FT_OPEN_BY_SERIAL_NUMBER ? " by serial \"" : " by description \"";
        // A null `arg` is logged as empty quotes rather than dereferenced.
        return Log(std::string("FT_OpenEx") + by + (arg != nullptr ? arg : "") + "\"", status);
    } catch (...) {
        return status;
    }
}

FtStatus TraceDriver::FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept {
    const FtStatus status = Inner().FT_GetDeviceInfo(h, description, serial);
    try {
        // Logged after the call, so the text shows what the inner driver filled in, or cleared on
        // failure.
        return Log("FT_GetDeviceInfo", status,
                   std::string(": \"").append(description).append("\", serial \"").append(serial).append("\""));
    } catch (...) {
        return status;
    }
}

FtStatus TraceDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    // `Args` widens the bytes to unsigned 32-bit integers, so they print in decimal. Example: mask
    // 0xF1 prints as 241.
    return Log("FT_SetBitMode" + Args({mask, mode}), Inner().FT_SetBitMode(h, mask, mode));
}

FtStatus TraceDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept {
    return Log("FT_SetBaudRate" + Args({baud}), Inner().FT_SetBaudRate(h, baud));
}

FtStatus TraceDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept {
    return Log("FT_SetFlowControl" + Args({flow, xon, xoff}), Inner().FT_SetFlowControl(h, flow, xon, xoff));
}

FtStatus TraceDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept {
    return Log("FT_SetLatencyTimer" + Args({ms}), Inner().FT_SetLatencyTimer(h, ms));
}

FtStatus TraceDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    return Log("FT_SetUSBParameters" + Args({inSize, outSize}), Inner().FT_SetUSBParameters(h, inSize, outSize));
}

FtStatus TraceDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                std::uint8_t parity) noexcept {
    return Log("FT_SetDataCharacteristics" + Args({wordLength, stopBits, parity}),
               Inner().FT_SetDataCharacteristics(h, wordLength, stopBits, parity));
}

FtStatus TraceDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                  std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    return Log("FT_SetChars" + Args({eventChar, eventEnabled, errorChar, errorEnabled}),
               Inner().FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled));
}

FtStatus TraceDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    return Log("FT_SetTimeouts" + Args({readMs, writeMs}), Inner().FT_SetTimeouts(h, readMs, writeMs));
}

FtStatus TraceDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                               std::uint32_t* written) noexcept {
    const FtStatus status = Inner().FT_Write(h, buffer, count, written);
    try {
        // A null buffer logs no bytes instead of being read.
        const std::span<const std::uint8_t> bytes(buffer, buffer != nullptr ? count : 0);
        // A null `written` pointer logs 0 written.
        const std::uint32_t sent = written != nullptr ? *written : 0;
        return Log(std::string("FT_Write ").append(HexBytes(bytes)), status,
                   std::string(" (").append(std::to_string(sent)).append(" written)"));
    } catch (...) {
        return status;
    }
}

FtStatus TraceDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept {
    const FtStatus status = Inner().FT_Read(h, buffer, count, returned);
    try {
        // Capped at `count`, so a backend that reports more than was asked cannot make the log
        // read past the buffer.
        const std::uint32_t got = returned != nullptr && buffer != nullptr ? std::min(*returned, count) : 0;
        const std::span<const std::uint8_t> bytes(buffer, got);
        // Logs the requested count first, then the bytes that actually arrived.
        return Log(std::string("FT_Read ").append(std::to_string(count)), status,
                   std::string(": ").append(HexBytes(bytes)).append(" (").append(std::to_string(got)).append(" read)"));
    } catch (...) {
        return status;
    }
}

FtStatus TraceDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    return Log("FT_Purge" + Args({mask}), Inner().FT_Purge(h, mask));
}

// `FT_Close` has no arguments other than the handle, so only its name and status are logged.
FtStatus TraceDriver::FT_Close(FtHandle h) noexcept { return Log("FT_Close", Inner().FT_Close(h)); }

}  // namespace vt::cli
