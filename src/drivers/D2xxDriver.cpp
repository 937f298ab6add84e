/*
 * Implements the adapter driver over a loaded D2XX library: the constructor takes ownership of the
 * library and keeps a reference to its resolved function table, which every call goes through.
 * Listing takes one of two paths, depending on whether the optional device-information calls were
 * resolved: it reads the library's device list, or it opens each known adapter by its description.
 * The other methods pass their arguments on and return the library's status unchanged.
 */
#include "drivers/D2xxDriver.h"

#include "drivers/AdapterNotes.h"
#include "link/VDPModule.h"

namespace vt {

D2xxDriver::D2xxDriver(std::unique_ptr<D2xxLibrary> library)
    : library_(std::move(library)), f_(library_->Functions()) {}

std::vector<AdapterListing> D2xxDriver::ListAdapters() {
    return f_.HasDeviceList() ? ListFromDeviceList() : ListByDescription();
}

void D2xxDriver::ProbeOpen(AdapterListing& listing, const char* arg, std::uint32_t flags) {
    FtHandle handle = nullptr;
    // Whatever status comes back is stored in the listing; only success and FT_DEVICE_NOT_OPENED
    // get any follow-up here.
    listing.openStatus = FT_OpenEx(arg, flags, &handle);
    if (listing.openStatus == FT_OK) {
        // The probe only tests that opening works, so the handle is closed at once and the adapter
        // is left closed.
        FT_Close(handle);
    } else if (listing.openStatus == FT_DEVICE_NOT_OPENED) {
        listing.warnings.push_back(D2xxBlockedNote());
    }
}

std::vector<AdapterListing> D2xxDriver::ListByDescription() {
    std::vector<AdapterListing> listings;
    for (const auto& info : kAdapterKinds) {
        // The string_view from the table need not end in a NUL, so it is copied into a std::string
        // to hand FT_OpenEx a C string.
        const std::string description(info.description);
        AdapterListing listing;
        listing.description = description;
        ProbeOpen(listing, description.c_str(), FT_OPEN_BY_DESCRIPTION);
        if (listing.openStatus != FT_OK && listing.openStatus != FT_DEVICE_NOT_OPENED) continue;  // not attached
        // FT_DEVICE_NOT_OPENED means a present adapter matched the description but would not open,
        // so it is still listed, marked Blocked, with ProbeOpen's note.
        if (listing.openStatus == FT_DEVICE_NOT_OPENED) listing.access = AdapterAccess::Blocked;
        // Every listing found this way carries this note, after any blocked note, and its serial
        // stays empty.
        listing.warnings.push_back(
            "the D2XX library has no device-information calls (FT_CreateDeviceInfoList, FT_GetDeviceInfoDetail): "
            "it was found by opening it, its serial number is unknown and --adapter cannot be used");
        listings.push_back(std::move(listing));
    }
    return listings;
}

std::vector<AdapterListing> D2xxDriver::ListFromDeviceList() {
    std::vector<AdapterListing> listings;
    std::uint32_t count = 0;
    // If the list cannot be built, no adapters are reported and no error is given.
    if (f_.createDeviceInfoList(&count) != FT_OK) return listings;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t flags = 0, type = 0, id = 0, location = 0;
        // Each buffer is one byte longer than the library's field and zero-filled, so a field that
        // fills its whole space still ends in a NUL.
        char serial[kD2xxSerialBytes + 1] = {};
        char description[kD2xxDescriptionBytes + 1] = {};
        FtHandle handle = nullptr;
        if (f_.getDeviceInfoDetail(i, &flags, &type, &id, &location, serial, description, &handle) != FT_OK) continue;
        AdapterListing listing;
        listing.description = description;
        listing.serial = serial;
        // The flags tell an adapter open elsewhere; nothing is opened to find out.
        if ((flags & kD2xxFlagOpened) != 0) {
            // A device that is open elsewhere is recorded as a failed open, with InUse rather than
            // Blocked access.
            listing.openStatus = FT_DEVICE_NOT_OPENED;
            listing.access = AdapterAccess::InUse;
            listing.warnings.push_back(BusyNote());
        }
        listings.push_back(std::move(listing));
    }
    return listings;
}

FtStatus D2xxDriver::FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept {
    // The outputs are cleared first, so every failure, FT_NOT_SUPPORTED included, leaves them
    // empty.
    description.clear();
    serial.clear();
    if (f_.getDeviceInfo == nullptr) return FT_NOT_SUPPORTED;
    std::uint32_t type = 0, id = 0;
    char serialText[kD2xxSerialBytes + 1] = {};
    char descriptionText[kD2xxDescriptionBytes + 1] = {};
    const FtStatus status = f_.getDeviceInfo(h, &type, &id, serialText, descriptionText, nullptr);
    if (status != FT_OK) return status;
    // The method is noexcept, so an allocation failure while copying becomes a status instead of
    // escaping.
    try {
        description = descriptionText;
        serial = serialText;
    } catch (...) {
        return FT_INSUFFICIENT_RESOURCES;
    }
    return FT_OK;
}

FtStatus D2xxDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    // The library takes the description through an untyped pointer and does not write to it.
    return f_.openEx(const_cast<char*>(arg), flags, handle);
}

FtStatus D2xxDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    return f_.setBitMode(h, mask, mode);
}

FtStatus D2xxDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept { return f_.setBaudRate(h, baud); }

FtStatus D2xxDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                       std::uint8_t xoff) noexcept {
    return f_.setFlowControl(h, flow, xon, xoff);
}

FtStatus D2xxDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept { return f_.setLatencyTimer(h, ms); }

FtStatus D2xxDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    return f_.setUsbParameters(h, inSize, outSize);
}

FtStatus D2xxDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                               std::uint8_t parity) noexcept {
    return f_.setDataCharacteristics(h, wordLength, stopBits, parity);
}

FtStatus D2xxDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                 std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    return f_.setChars(h, eventChar, eventEnabled, errorChar, errorEnabled);
}

FtStatus D2xxDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    return f_.setTimeouts(h, readMs, writeMs);
}

FtStatus D2xxDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                              std::uint32_t* written) noexcept {
    // The library's buffer parameter is untyped; it only reads from it.
    return f_.write(h, const_cast<std::uint8_t*>(buffer), count, written);
}

FtStatus D2xxDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                             std::uint32_t* returned) noexcept {
    return f_.read(h, buffer, count, returned);
}

FtStatus D2xxDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept { return f_.purge(h, mask); }

FtStatus D2xxDriver::FT_Close(FtHandle h) noexcept { return f_.close(h); }

}  // namespace vt
