#pragma once
// The emulated device on a byte stream, as it sits behind an adapter's serial side:
// request bytes come in as they arrive, in pieces of any size, and what the device
// (and, on the serial link, the adapter's echo) sends back comes out as timed chunks.
// Set up from the emulator's text form; the faults that act on the line apply here,
// those that act on the host's driver calls cannot and are refused.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatedDevice.h"
#include "emulator/EmulatorSetup.h"
#include "emulator/FaultScript.h"

namespace vt::emu {

// Bytes to send after a pause, counted from the end of the previous chunk.
struct StreamChunk {
    std::chrono::milliseconds pause{0};
    std::vector<std::uint8_t> bytes;

    bool operator==(const StreamChunk&) const = default;
};

class StreamDevice {
public:
    // The read time-out the host uses once its adapter is configured; a split reply
    // sends its second half 1.5 of these after the first.
    static constexpr std::chrono::milliseconds kHostReadTimeout{250};

    // nullptr and a one-line message when the text is bad or asks for a fault that
    // only a driver can produce (ioerror, writefail, purgefail, fail@CALL).
    static std::unique_ptr<StreamDevice> Create(std::string_view setupText, std::string& error);

    // Takes bytes that arrived from the host and returns what goes back, in order.
    // Once the exchange named by disconnect@N has been answered the device is
    // unplugged: it takes no more bytes and Unplugged() is true.
    std::vector<StreamChunk> Receive(std::span<const std::uint8_t> bytes);

    // Erases the memory (0xFF) except the identity bytes, so that whatever a flash
    // writes shows in it.
    void EraseMemory();

    // Sends every reply byte as a chunk of its own, `gap` apart (0: whole replies).
    void SetByteGap(std::chrono::milliseconds gap) { byteGap_ = gap; }

    bool Unplugged() const { return unplugged_; }
    // Complete requests received so far (the exchanges the fault script counts).
    std::uint32_t Exchanges() const { return exchanges_; }
    const EmulatedDevice& Device() const { return device_; }
    const EmulatorSetup& Setup() const { return setup_; }

private:
    explicit StreamDevice(EmulatorSetup setup);
    void Answer(std::span<const std::uint8_t> request, std::vector<StreamChunk>& out);
    void Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds pause,
              std::vector<StreamChunk>& out) const;

    EmulatorSetup setup_;
    EmulatedDevice device_;
    FaultPlan faults_;
    bool echo_;  // the serial link returns every request byte
    std::vector<std::uint8_t> pending_;
    std::uint32_t exchanges_ = 0;
    bool unplugged_ = false;
    std::chrono::milliseconds byteGap_{0};
};

}  // namespace vt::emu
