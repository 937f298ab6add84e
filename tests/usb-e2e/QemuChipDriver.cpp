/*
 * Wraps an adapter backend and forwards every call to it. Open, setup and close calls are logged
 * in calls_ with their arguments and status. Write, Read and Purge are not logged; only their
 * failing statuses go to trafficFailures_. FT_OpenEx replaces any description in the mapped list
 * with the emulated chip's, so a request for another adapter's name opens the QEMU chip.
 * FT_SetBitMode always answers FT_OK and keeps the backend's own status in its record.
 */
#include "QemuChipDriver.h"

#include <algorithm>

namespace vt::e2e {

QemuChipDriver::QemuChipDriver(std::unique_ptr<AdapterDriver> backend, std::vector<std::string> mappedDescriptions)
    : backend_(std::move(backend)), mapped_(std::move(mappedDescriptions)) {}

// The record's description field stays empty. The status goes in twice because the returned and
// backend statuses are the same here.
FtStatus QemuChipDriver::Record(std::string name, std::vector<std::uint32_t> args, FtStatus status) {
    calls_.push_back({std::move(name), {}, std::move(args), status, status});
    return status;
}

FtStatus QemuChipDriver::Traffic(FtStatus status) {
    if (status != FT_OK) trafficFailures_.push_back(status);
    return status;
}

FtStatus QemuChipDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    const std::string asked = arg != nullptr ? arg : "";
    // Names must match exactly, and a null name is treated as "".
    const bool mapped = std::find(mapped_.begin(), mapped_.end(), asked) != mapped_.end();
    const std::string opened = mapped ? std::string(kChipDescription) : asked;
    const FtStatus status = backend_->FT_OpenEx(opened.c_str(), flags, handle);
    // The record keeps the name as asked, not the one opened.
    calls_.push_back({"FT_OpenEx", asked, {flags}, status, status});
    return status;
}

FtStatus QemuChipDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    const FtStatus backendStatus = backend_->FT_SetBitMode(h, mask, mode);
    // The caller always gets FT_OK. The record keeps FT_OK as the returned status and the
    // backend's result beside it.
    calls_.push_back({"FT_SetBitMode", {}, {mask, mode}, FT_OK, backendStatus});
    return FT_OK;
}

FtStatus QemuChipDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept {
    return Record("FT_SetBaudRate", {baud}, backend_->FT_SetBaudRate(h, baud));
}

FtStatus QemuChipDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                           std::uint8_t xoff) noexcept {
    return Record("FT_SetFlowControl", {flow, xon, xoff}, backend_->FT_SetFlowControl(h, flow, xon, xoff));
}

FtStatus QemuChipDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept {
    return Record("FT_SetLatencyTimer", {ms}, backend_->FT_SetLatencyTimer(h, ms));
}

FtStatus QemuChipDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    return Record("FT_SetUSBParameters", {inSize, outSize}, backend_->FT_SetUSBParameters(h, inSize, outSize));
}

FtStatus QemuChipDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                   std::uint8_t parity) noexcept {
    return Record("FT_SetDataCharacteristics", {wordLength, stopBits, parity},
                  backend_->FT_SetDataCharacteristics(h, wordLength, stopBits, parity));
}

FtStatus QemuChipDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                     std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    return Record("FT_SetChars", {eventChar, eventEnabled, errorChar, errorEnabled},
                  backend_->FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled));
}

FtStatus QemuChipDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    return Record("FT_SetTimeouts", {readMs, writeMs}, backend_->FT_SetTimeouts(h, readMs, writeMs));
}

FtStatus QemuChipDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                                  std::uint32_t* written) noexcept {
    // Only a status other than FT_OK is kept; successful traffic leaves no record.
    return Traffic(backend_->FT_Write(h, buffer, count, written));
}

FtStatus QemuChipDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                                 std::uint32_t* returned) noexcept {
    return Traffic(backend_->FT_Read(h, buffer, count, returned));
}

FtStatus QemuChipDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    return Traffic(backend_->FT_Purge(h, mask));
}

FtStatus QemuChipDriver::FT_Close(FtHandle h) noexcept {
    return Record("FT_Close", {}, backend_->FT_Close(h));
}

}  // namespace vt::e2e
