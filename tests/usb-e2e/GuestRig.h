#pragma once
// What the guest-side tests reach besides the backend: the device server's control
// line (the guest's second serial port), QEMU's usb_serial trace (written by QEMU
// into the results share while it runs) and the device memory the server dumps there.
// Paths come from the environment that scripts/usb-e2e sets:
//   VT_E2E_CONTROL  the control line's tty        VT_E2E_OUT  the results share
//   VT_E2E_TRACE    QEMU's trace log

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QemuChipDriver.h"
#include "core/Context.h"
#include "support/RecordingScreen.h"

namespace vt::e2e {

class DeviceControl {
public:
    DeviceControl();
    ~DeviceControl();
    DeviceControl(const DeviceControl&) = delete;
    DeviceControl& operator=(const DeviceControl&) = delete;

    // Sends one command line and returns the reply line ("" when none comes in 10 s).
    std::string Command(std::string_view line);
    // The server's memory of the device, through its dump into the results share.
    std::vector<std::uint8_t> Memory();
    // A number from the status line, e.g. "exchanges".
    std::uint32_t Status(std::string_view field);

private:
    int fd_ = -1;
    std::string pending_;
};

// One event of QEMU's usb_serial trace: the name after "usb_serial_" and the text
// after the device's bus and address.
struct TraceEvent {
    std::string name;
    std::string text;
};

// QEMU's trace log from a mark on.
class ChipTrace {
public:
    ChipTrace();
    void Mark();
    std::vector<TraceEvent> SinceMark() const;

private:
    std::string path_;
    std::size_t mark_ = 0;
};

std::string OutDir();

// A context on the libftdi backend wrapped for the emulated chip, with the built-in
// resources and a recording screen.
struct GuestRig {
    explicit GuestRig(std::vector<std::string> mappedDescriptions);
    ~GuestRig();

    std::unique_ptr<QemuChipDriver> chip;
    test::RecordingScreen screen;
    Context context;
};

// Waits (up to 15 s) until the backend can open the chip, as after it was plugged in
// again; false when it never could.
bool WaitForChip();

// The firmware image `id` as the decoder produces it: the bytes a flash writes.
std::vector<std::uint8_t> DecodedImage(int id, std::int32_t words);

}  // namespace vt::e2e
