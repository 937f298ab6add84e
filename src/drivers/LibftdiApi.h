#pragma once
// The few libftdi1 calls the libftdi backend makes, behind an interface so that tests
// can put a double in their place. Each method is one libftdi call (or one field of
// its context) and returns libftdi's own result code unchanged: the backend maps
// every code to a driver status where it makes the call.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

// A USB device found by a scan. It stays valid while the context that found it lives.
using UsbDeviceToken = const void*;

// A device's USB strings as the system reports them.
struct UsbDeviceStrings {
    std::string product;
    std::string serial;
    // Set when the device node exists but this user may not open it.
    bool permissionDenied = false;
    // Set when another program has claimed one of its interfaces (Linux: bound to usbfs).
    bool claimed = false;
};

// libftdi's result when libusb cannot open a device for a string read.
constexpr int kFtdiStringsCannotOpen = -4;
// libftdi's result for a call on a context with no device open.
constexpr int kFtdiDeviceUnavailable = -666;
// libusb's codes that a read or write passes through unchanged.
constexpr int kUsbErrorNoDevice = -4;
constexpr int kUsbErrorTimeout = -7;

// One libftdi context (ftdi_new .. ftdi_free) with at most one device open on it.
class FtdiContext {
public:
    virtual ~FtdiContext() = default;

    // ftdi_usb_find_all: appends the devices with this vendor and product id. The
    // tokens stay valid until the context is destroyed.
    virtual int FindAll(int vendor, int product, std::vector<UsbDeviceToken>& found) = 0;
    // ftdi_usb_get_strings on a device not open on this context (the string
    // descriptors only: no interface is claimed); on a device that cannot be opened
    // the system's own record may still fill `out`. The system's record also tells
    // whether another program has claimed the device.
    virtual int GetStrings(UsbDeviceToken device, UsbDeviceStrings& out) = 0;
    // ftdi_usb_open_dev.
    virtual int OpenDevice(UsbDeviceToken device) = 0;
    // ftdi_usb_close.
    virtual int Close() = 0;

    virtual int SetBitmode(std::uint8_t mask, std::uint8_t mode) = 0;  // ftdi_set_bitmode
    // The context's bitbang_enabled flag, which ftdi_set_baudrate reads.
    virtual bool BitbangEnabled() const = 0;
    virtual void SetBitbangEnabled(bool enabled) = 0;
    virtual int SetBaudrate(int baud) = 0;                             // ftdi_set_baudrate
    virtual int SetFlowControl(int flow) = 0;                          // ftdi_setflowctrl
    virtual int SetFlowControlXonXoff(std::uint8_t xon, std::uint8_t xoff) = 0;
    virtual int SetLatencyTimer(std::uint8_t ms) = 0;                  // ftdi_set_latency_timer
    virtual int SetReadChunkSize(unsigned size) = 0;   // ftdi_read_data_set_chunksize
    virtual int SetWriteChunkSize(unsigned size) = 0;  // ftdi_write_data_set_chunksize
    // ftdi_set_line_property with libftdi's enum values for bits, stop bits and parity.
    virtual int SetLineProperty(int bits, int stopBits, int parity) = 0;
    virtual int SetEventChar(std::uint8_t c, bool enabled) = 0;  // ftdi_set_event_char
    virtual int SetErrorChar(std::uint8_t c, bool enabled) = 0;  // ftdi_set_error_char
    // The context's usb_read_timeout and usb_write_timeout, in milliseconds; every
    // transfer libftdi makes is bounded by one of them (0 would mean "forever").
    virtual void SetUsbReadTimeout(int ms) = 0;
    virtual void SetUsbWriteTimeout(int ms) = 0;
    virtual int ReadData(std::uint8_t* buffer, int size) = 0;         // ftdi_read_data
    // Bytes libftdi holds from earlier transfers that a read returns without USB traffic.
    virtual unsigned BufferedBytes() const = 0;
    virtual int WriteData(const std::uint8_t* buffer, int size) = 0;  // ftdi_write_data
    virtual int FlushReceive() = 0;  // ftdi_tciflush: chip receive queue and library buffer
    virtual int FlushTransmit() = 0;  // ftdi_tcoflush: chip transmit queue
    virtual int FlushBoth() = 0;      // ftdi_tcioflush: both of the above
    // ftdi_get_error_string.
    virtual std::string ErrorString() const = 0;
};

class LibftdiApi {
public:
    virtual ~LibftdiApi() = default;
    // ftdi_new; nullptr when libftdi or libusb cannot start.
    virtual std::unique_ptr<FtdiContext> NewContext() = 0;
    // The clock that read deadlines are measured on.
    virtual std::chrono::steady_clock::time_point Now() const = 0;
};

// The real libftdi1 of the system.
std::unique_ptr<LibftdiApi> CreateSystemLibftdi();

}  // namespace vt
