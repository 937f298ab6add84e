// The seam's real side: each method is one call into the system's libftdi1.

#include <ftdi.h>
#include <libusb.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "drivers/LibftdiApi.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace vt {
namespace {

#if defined(__linux__)
// The stream is not checked, so a missing or unreadable file gives an empty string; a sysfs
// attribute file holds its value on the first line.
std::string ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The device's folder in sysfs, found by its bus and address; empty when none is.
std::filesystem::path SysfsFolder(libusb_device* device) {
    // Bus number and address together pick out one connected device; each device folder under
    // /sys/bus/usb/devices records them in its busnum and devnum files.
    const int bus = libusb_get_bus_number(device);
    const int address = libusb_get_device_address(device);
    // With ec, a missing or unreadable /sys makes the loop run zero times and the result an empty
    // path, not an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", ec)) {
        const auto& dir = entry.path();
        // Folders without these files, such as interface folders like 1-1:1.0, read as empty
        // strings and never match a number.
        if (ReadFirstLine(dir / "busnum") == std::to_string(bus) &&
            ReadFirstLine(dir / "devnum") == std::to_string(address)) {
            return dir;
        }
    }
    return {};
}

// The kernel keeps every device's strings in sysfs, readable by anyone without opening
// the device, so even one this user may not open is recognised by its product string.
bool ReadSysfsStrings(libusb_device* device, UsbDeviceStrings& out) {
    // Returns false only when no sysfs folder is found; an empty product still returns true, and
    // GetStrings then asks the device itself.
    const auto dir = SysfsFolder(device);
    if (dir.empty()) return false;
    out.product = ReadFirstLine(dir / "product");
    out.serial = ReadFirstLine(dir / "serial");
    // The node path has three-digit bus and address fields: bus 1, address 7 gives
    // /dev/bus/usb/001/007, well within 32 characters.
    std::array<char, 32> node{};
    std::snprintf(node.data(), node.size(), "/dev/bus/usb/%03d/%03d", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    // Only EACCES counts as no permission; a missing node or any other failure of access leaves
    // permissionDenied false.
    out.permissionDenied = ::access(node.data(), R_OK | W_OK) != 0 && errno == EACCES;
    return true;
}

// A program that claimed an interface through libusb has it bound to the kernel's
// usbfs driver; the serial driver (ftdi_sio) is detached by an open, so it holds nothing.
bool ClaimedElsewhere(libusb_device* device) {
    const auto dir = SysfsFolder(device);
    if (dir.empty()) return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        // The prefix test keeps only the interface folders: for device folder 1-1, entry 1-1:1.0
        // passes and entries such as power or product are skipped.
        if (name.rfind(dir.filename().string() + ":", 0) != 0) continue;  // an interface folder, "1-1:1.0"
        // An unbound interface has no driver link; ec is then set and that interface is not
        // counted.
        const auto driver = std::filesystem::read_symlink(entry.path() / "driver", ec);
        if (!ec && driver.filename() == "usbfs") return true;
    }
    return false;
}
#else
// Without sysfs no record is found, so GetStrings always reads the strings from the device and
// claimed stays false.
bool ReadSysfsStrings(libusb_device*, UsbDeviceStrings&) { return false; }
bool ClaimedElsewhere(libusb_device*) { return false; }
#endif

// Tokens are the libusb_device pointers from FindAll's lists; the const is cast away because the
// libusb and libftdi calls take non-const pointers.
libusb_device* AsDevice(UsbDeviceToken token) {
    return static_cast<libusb_device*>(const_cast<void*>(token));
}

// Owns one ftdi_context and every device list that FindAll obtained; the tokens handed out point
// at devices in those lists, and the destructor frees the lists before the context.
class SystemContext final : public FtdiContext {
public:
    explicit SystemContext(ftdi_context* ctx) : ctx_(ctx) {}
    ~SystemContext() override {
        for (auto* list : lists_) ftdi_list_free(&list);
        ftdi_free(ctx_);
    }
    // A copy would free the same context and lists a second time.
    SystemContext(const SystemContext&) = delete;
    SystemContext& operator=(const SystemContext&) = delete;

    int FindAll(int vendor, int product, std::vector<UsbDeviceToken>& found) override {
        ftdi_device_list* list = nullptr;
        // The result is a device count or a negative code; any non-null list is kept whatever the
        // result, so the destructor frees it, and `found` is appended to across calls.
        const int count = ftdi_usb_find_all(ctx_, &list, vendor, product);
        if (list != nullptr) lists_.push_back(list);
        for (auto* node = list; node != nullptr; node = node->next) found.push_back(node->dev);
        return count;
    }

    int GetStrings(UsbDeviceToken device, UsbDeviceStrings& out) override {
        // claimed is set before and apart from the string read, so a busy device is reported
        // whichever way its strings are obtained.
        out.claimed = ClaimedElsewhere(AsDevice(device));
        // The system's record needs no open at all; the device is asked only without one.
        if (ReadSysfsStrings(AsDevice(device), out) && !out.product.empty()) return 0;
        std::array<char, 256> product{}, serial{};
        // The manufacturer string is not wanted: nullptr and size 0 are passed for it.
        const int result = ftdi_usb_get_strings(ctx_, AsDevice(device), nullptr, 0, product.data(),
                                                product.size(), serial.data(), serial.size());
        if (result == 0) {
            out.product = product.data();
            out.serial = serial.data();
        }
        return result;
    }

    int OpenDevice(UsbDeviceToken device) override { return ftdi_usb_open_dev(ctx_, AsDevice(device)); }
    int Close() override { return ftdi_usb_close(ctx_); }
    int SetBitmode(std::uint8_t mask, std::uint8_t mode) override { return ftdi_set_bitmode(ctx_, mask, mode); }
    // A direct field access on the context; FT_SetBaudRate clears and restores it around a single
    // SetBaudrate call.
    bool BitbangEnabled() const override { return ctx_->bitbang_enabled != 0; }
    void SetBitbangEnabled(bool enabled) override { ctx_->bitbang_enabled = enabled ? 1 : 0; }
    int SetBaudrate(int baud) override { return ftdi_set_baudrate(ctx_, baud); }
    int SetFlowControl(int flow) override { return ftdi_setflowctrl(ctx_, flow); }
    int SetFlowControlXonXoff(std::uint8_t xon, std::uint8_t xoff) override {
        return ftdi_setflowctrl_xonxoff(ctx_, xon, xoff);
    }
    int SetLatencyTimer(std::uint8_t ms) override { return ftdi_set_latency_timer(ctx_, ms); }
    int SetReadChunkSize(unsigned size) override { return ftdi_read_data_set_chunksize(ctx_, size); }
    int SetWriteChunkSize(unsigned size) override { return ftdi_write_data_set_chunksize(ctx_, size); }
    int SetLineProperty(int bits, int stopBits, int parity) override {
        return ftdi_set_line_property(ctx_, static_cast<ftdi_bits_type>(bits),
                                      static_cast<ftdi_stopbits_type>(stopBits),
                                      static_cast<ftdi_parity_type>(parity));
    }
    int SetEventChar(std::uint8_t c, bool enabled) override { return ftdi_set_event_char(ctx_, c, enabled); }
    int SetErrorChar(std::uint8_t c, bool enabled) override { return ftdi_set_error_char(ctx_, c, enabled); }
    // Plain field writes with no result: they apply to the next transfer libftdi starts on this
    // context.
    void SetUsbReadTimeout(int ms) override { ctx_->usb_read_timeout = ms; }
    void SetUsbWriteTimeout(int ms) override { ctx_->usb_write_timeout = ms; }
    int ReadData(std::uint8_t* buffer, int size) override { return ftdi_read_data(ctx_, buffer, size); }
    unsigned BufferedBytes() const override { return ctx_->readbuffer_remaining; }
    int WriteData(const std::uint8_t* buffer, int size) override { return ftdi_write_data(ctx_, buffer, size); }
    int FlushReceive() override { return ftdi_tciflush(ctx_); }
    int FlushTransmit() override { return ftdi_tcoflush(ctx_); }
    int FlushBoth() override { return ftdi_tcioflush(ctx_); }
    // A null error text becomes an empty string.
    std::string ErrorString() const override {
        const char* text = ftdi_get_error_string(ctx_);
        return text != nullptr ? text : "";
    }

private:
    // Never null: NewContext builds a SystemContext only from a non-null ftdi_new result.
    ftdi_context* ctx_;
    std::vector<ftdi_device_list*> lists_;
};

class SystemLibftdi final : public LibftdiApi {
public:
    std::unique_ptr<FtdiContext> NewContext() override {
        ftdi_context* ctx = ftdi_new();
        // nullptr here tells the driver that libftdi or libusb could not start, which it maps to
        // FT_INSUFFICIENT_RESOURCES.
        if (ctx == nullptr) return nullptr;
        return std::make_unique<SystemContext>(ctx);
    }
    // steady_clock keeps read deadlines unaffected by changes to the wall clock.
    std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

// SystemLibftdi holds no state, so every context it creates is independent of the others.
std::unique_ptr<LibftdiApi> CreateSystemLibftdi() { return std::make_unique<SystemLibftdi>(); }

}  // namespace vt
