#pragma once
// The adapter driver interface: the calls the link makes on a USB serial bridge,
// shaped like the bridge vendor's published D2XX interface. Every call returns the
// vendor's status number and never throws. Backends: the emulator, libftdi1 and the
// vendor's own library loaded at run time.

#include <cstdint>
#include <string>
#include <vector>

namespace vt {

using FtStatus = std::uint32_t;
using FtHandle = void*;  // opaque, pointer-sized; nullptr means "none"

// Status numbers as the vendor documents them.
enum FtStatusCode : FtStatus {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2;
constexpr std::uint32_t FT_PURGE_RX = 1;
constexpr std::uint32_t FT_PURGE_TX = 2;
constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
constexpr std::uint16_t FT_FLOW_RTS_CTS = 0x0100;
constexpr std::uint8_t FT_BITMODE_CBUS_BITBANG = 0x20;

// Whether an adapter that is attached may be opened, as the backend's device list
// tells without opening it.
enum class AdapterAccess {
    Free,          // nothing holds it
    InUse,         // another program (or a driver) holds it
    NoPermission,  // this user may not open it
    Blocked,       // it cannot be opened, and the system does not say why
};

// One adapter a backend can see, for listing (not used by the core's procedures).
// Listing opens no adapter.
struct AdapterListing {
    std::string description;  // USB product string
    std::string serial;
    FtStatus openStatus = FT_OK;  // what opening it would report: FT_DEVICE_NOT_OPENED unless Free
    std::vector<std::string> warnings;  // what to do about it, worded for the user
    AdapterAccess access = AdapterAccess::Free;
};

// What a backend is and what it can do, as one value: a decorator of a driver
// (ForwardingDriver) passes it on whole, so that wrapping a driver never changes
// which adapter a front end picks or how its run ends.
struct DriverCapabilities {
    std::string name;                 // as the user picks it: "emulator", "libftdi", "d2xx"
    bool emulated = false;            // no real hardware behind it
    // False for a backend that can only find its adapters by opening them (a D2XX
    // library without the device-information calls): ListAdapters() then opens each.
    bool listsWithoutOpening = true;

    bool operator==(const DriverCapabilities&) const = default;
};

class AdapterDriver {
public:
    virtual ~AdapterDriver() = default;

    virtual DriverCapabilities Capabilities() const = 0;
    std::string Name() const { return Capabilities().name; }
    bool IsEmulated() const { return Capabilities().emulated; }
    bool ListsWithoutOpening() const { return Capabilities().listsWithoutOpening; }

    // Every bridge of the family the backend can see, attached or not one of ours,
    // from the backend's device list: no adapter is opened or claimed for it.
    virtual std::vector<AdapterListing> ListAdapters() = 0;
    // What the backend failed to do on its own side when an adapter was last closed
    // (the emulator's memory dump), in one line naming what and why; empty when nothing
    // failed. The front end makes the run fail with it.
    virtual std::string CloseFailure() const { return {}; }

    // Opens the first adapter whose USB description (flags FT_OPEN_BY_DESCRIPTION)
    // or USB serial number (FT_OPEN_BY_SERIAL_NUMBER) equals `arg` exactly. Status 2
    // when none matches, 3 when one matches but cannot be opened.
    virtual FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept = 0;
    // The USB description and serial number of an open adapter. Backends that cannot
    // tell answer FT_NOT_SUPPORTED.
    virtual FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept {
        static_cast<void>(h);
        description.clear();
        serial.clear();
        return FT_NOT_SUPPORTED;
    }
    // mask: CBUS pin directions (high nibble) and levels (low nibble); mode 0x20 = CBUS bit-bang.
    virtual FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept = 0;
    virtual FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept = 0;
    virtual FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                       std::uint8_t xoff) noexcept = 0;
    virtual FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept = 0;
    virtual FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize,
                                         std::uint32_t outSize) noexcept = 0;
    // wordLength 8; stopBits 0 = one stop bit; parity 0 = none.
    virtual FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength,
                                               std::uint8_t stopBits,
                                               std::uint8_t parity) noexcept = 0;
    virtual FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                 std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept = 0;
    // Time-outs in milliseconds; a write time-out of 0 means "none".
    virtual FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs,
                                    std::uint32_t writeMs) noexcept = 0;
    virtual FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                              std::uint32_t* written) noexcept = 0;
    // Waits up to the read time-out for `count` bytes and returns FT_OK with what
    // has arrived by then (possibly nothing); FT_IO_ERROR only on a fatal fault.
    virtual FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                             std::uint32_t* returned) noexcept = 0;
    // mask: FT_PURGE_RX | FT_PURGE_TX.
    virtual FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept = 0;
    virtual FtStatus FT_Close(FtHandle h) noexcept = 0;
};

}  // namespace vt
