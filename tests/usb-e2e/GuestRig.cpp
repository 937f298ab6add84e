/*
 * DeviceControl sends line commands to the device server over a raw serial tty. ChipTrace reads
 * QEMU's trace log from a saved offset, and GuestRig builds a Context on the libftdi backend
 * wrapped by QemuChipDriver. WaitForChip polls until the chip opens, and DecodedImage runs the
 * decoder alone for reference bytes. Call Mark before the operation whose trace SinceMark should
 * return. Memory reads the dump file the server writes into OutDir after its "ok" reply.
 */
#include "GuestRig.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "drivers/LibftdiDriver.h"
#include "images/Decoder.h"
#include "images/BuiltInResources.h"

namespace vt::e2e {
namespace {

std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give the fallback.
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::string OutDir() { return Env("VT_E2E_OUT", "/out"); }

DeviceControl::DeviceControl() {
    const std::string path = Env("VT_E2E_CONTROL", "/dev/ttyS1");
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open the device server's control line " + path);
    // Raw mode stops echo and line editing from changing bytes. VMIN and VTIME of 0 make read
    // return at once, since poll does the waiting. CLOCAL ignores modem lines, and the flush drops
    // bytes left from before the open.
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetspeed(&t, B115200);
    ::tcsetattr(fd_, TCSANOW, &t);
    ::tcflush(fd_, TCIOFLUSH);
}

DeviceControl::~DeviceControl() {
    if (fd_ >= 0) ::close(fd_);
}

std::string DeviceControl::Command(std::string_view line) {
    const std::string out = std::string(line) + "\n";
    // Loops because write may take only part of the line. A failed write returns "", as a timeout
    // does.
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
        if (n <= 0) return "";
        done += static_cast<std::size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        // Buffered text is checked first, because one earlier read may have held more than one
        // reply. Text after the newline stays for the next Command, and a trailing CR is dropped.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string reply = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!reply.empty() && reply.back() == '\r') reply.pop_back();
            return reply;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p{fd_, POLLIN, 0};
        // On a poll timeout or interruption, the loop goes back to check the deadline.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::uint8_t> DeviceControl::Memory() {
    const std::string reply = Command("dump");
    // rfind(..., 0) == 0 tests for the prefix "ok ".
    if (reply.rfind("ok ", 0) != 0) throw std::runtime_error("memory dump refused: " + reply);
    std::ifstream in(OutDir() + "/device-memory.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t DeviceControl::Status(std::string_view field) {
    const std::string reply = Command("status");
    std::istringstream words(reply);
    std::string word;
    const std::string prefix = std::string(field) + "=";
    while (words >> word) {
        // Scans the space-separated words for "field=". For example, "exchanges=12" gives 12, and
        // stoul throws when no number follows.
        if (word.rfind(prefix, 0) == 0) return static_cast<std::uint32_t>(std::stoul(word.substr(prefix.size())));
    }
    throw std::runtime_error("no " + std::string(field) + " in the server's status \"" + reply + "\"");
}

ChipTrace::ChipTrace() : path_(Env("VT_E2E_TRACE", "/out/qemu-trace.log")) {}

void ChipTrace::Mark() {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    // Opening at the end gives the file's size. A missing file gives 0, so SinceMark then reads
    // from the start.
    mark_ = in ? static_cast<std::size_t>(in.tellg()) : 0;
}

std::vector<TraceEvent> ChipTrace::SinceMark() const {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(mark_));
    std::vector<TraceEvent> events;
    std::string line;
    while (std::getline(in, line)) {
        // "usb_serial_set_baud dev 0:2 baud rate 111111", perhaps after "PID@TIME:".
        const auto at = line.find("usb_serial_");
        if (at == std::string::npos) continue;
        // 11 is the length of "usb_serial_". In the example above, name is "set_baud", dev and
        // address take "dev" and "0:2", and text is "baud rate 111111".
        std::istringstream words(line.substr(at + 11));
        TraceEvent event;
        std::string dev, address;
        words >> event.name >> dev >> address;
        std::getline(words >> std::ws, event.text);
        events.push_back(std::move(event));
    }
    return events;
}

// context takes *chip, so chip must be built first. Members start in their declared order: chip,
// screen, context.
GuestRig::GuestRig(std::vector<std::string> mappedDescriptions)
    : chip(std::make_unique<QemuChipDriver>(std::make_unique<LibftdiDriver>(), std::move(mappedDescriptions))),
      context(*chip, screen, BuiltInResources()) {}

GuestRig::~GuestRig() = default;

bool WaitForChip() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    LibftdiDriver backend;
    while (std::chrono::steady_clock::now() < deadline) {
        FtHandle handle = nullptr;
        // Opens through libftdi directly, not through the wrapper, and closes at once, which only
        // checks that the chip is there.
        if (backend.FT_OpenEx(std::string(kChipDescription).c_str(), FT_OPEN_BY_DESCRIPTION, &handle) == FT_OK) {
            backend.FT_Close(handle);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::vector<std::uint8_t> DecodedImage(int id, std::int32_t words) {
    test::RecordingScreen screen;
    LibftdiDriver unused;
    Context c(unused, screen, BuiltInResources());
    // Only the image id and word count are set. A nonzero OperationResult after decoding means the
    // image did not decode.
    c.state.FirmwareImageId = static_cast<std::int16_t>(id);
    c.state.ImageWordCount = words;
    DecodeFirmwareImage(c);
    if (c.state.OperationResult != 0) throw std::runtime_error("image " + std::to_string(id) + " does not decode");
    return c.state.ImageBuffer;
}

}  // namespace vt::e2e
