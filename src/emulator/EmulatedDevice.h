#pragma once
// The device behind an emulated adapter, in programming mode: it keeps a memory
// image and answers the five commands (hello, memory read, memory write, execute,
// interface query). It knows nothing of adapters, time or faults.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::emu {

enum class Addressing { Word, Byte };

// What the device is. The memory holds 2 x words bytes, device memory in address order.
struct DeviceConfig {
    std::uint8_t typeCode = 1;
    std::uint8_t cpuCode = 10;
    std::uint8_t installedVersion = 0x10;
    std::uint8_t interfaceP = 32;
    std::uint8_t interfaceQ = 19;
    std::uint32_t words = 4096;  // 4096 or 8192
    Addressing addressing = Addressing::Word;
    std::vector<std::uint8_t> memory;

    bool operator==(const DeviceConfig&) const = default;
};

// Word-addressed devices read and write 8 bytes per request, byte-addressed devices
// read 16 and write 64.
constexpr std::uint32_t ReadBlockBytes(Addressing a) { return a == Addressing::Word ? 8 : 16; }
constexpr std::uint32_t WriteBlockBytes(Addressing a) { return a == Addressing::Word ? 8 : 64; }

// Stores type byte, installed version and CPU code (scrambled) where identification
// reads them: bytes 32, 34 and 36 of a word-addressed device; byte addresses 16, 18
// and 20 of a byte-addressed one, which also keeps its installed version at
// 2 x words - 2 and the end marker in its last byte.
void StoreIdentity(DeviceConfig& config);

class EmulatedDevice {
public:
    explicit EmulatedDevice(DeviceConfig config);

    // How many bytes the request starting at `pending` takes: nullopt when its first
    // bytes start no command (the device skips one byte), 0 when more bytes are needed
    // to tell.
    std::optional<std::size_t> RequestLength(std::span<const std::uint8_t> pending) const;

    // Carries out one complete request and returns the reply. With `refuseWrite` a
    // memory write is acknowledged with 0 and not stored.
    std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request, bool refuseWrite);

    const DeviceConfig& Config() const { return config_; }
    std::vector<std::uint8_t>& Memory() { return config_.memory; }
    const std::vector<std::uint8_t>& Memory() const { return config_.memory; }
    std::uint32_t ExecuteCount() const { return executeCount_; }

private:
    std::size_t ByteOffset(std::uint32_t address) const;

    DeviceConfig config_;
    std::uint32_t executeCount_ = 0;
};

}  // namespace vt::emu
