/*
 * Implements the emulated device: StoreIdentity writes scrambled identity bytes into a
 * configuration's memory, RequestLength frames a byte stream into requests using the command
 * table, and Answer carries out one framed request against the memory. A caller first uses
 * RequestLength to find a whole request at the front of its pending bytes and only then passes
 * exactly that many bytes to Answer, which reads the address and checksum positions directly.
 * Device addresses become byte offsets through ByteOffset, which wraps them round the memory size.
 */
#include "emulator/EmulatedDevice.h"

#include <algorithm>
#include <string_view>

#include "core/FormatConstants.h"
#include "images/ImageLayout.h"

namespace vt::emu {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view command) {
    return bytes.size() >= command.size() && std::equal(command.begin(), command.end(), bytes.begin());
}

// Two-letter commands and how many bytes their requests take in total; 0 for a memory
// write, whose length depends on the addressing.
struct CommandShape {
    std::string_view name;
    std::size_t length;
};
// Lengths count the name bytes too: QDT is its three letters alone, RM is the name plus a two-byte
// address, and EX and IF are the bare name.
constexpr CommandShape kCommands[] = {{"QDT", 3}, {"RM", 4}, {"WM", 0}, {"EX", 2}, {"IF", 2}};

}  // namespace

void StoreIdentity(DeviceConfig& c) {
    // Memory is first grown or cut to exactly 2 x words bytes, filling new bytes with 0xFF, so the
    // end indices derived from words below fall inside it and .at() throws only if a layout index
    // exceeds that size.
    c.memory.resize(2 * std::size_t{c.words}, 0xFF);
    auto put = [&](std::size_t at, std::uint8_t plain) { c.memory.at(at) = IdentityScramble(plain); };
    if (c.addressing == Addressing::Word) {
        put(layout::kIdentityTypeIndex, c.typeCode);
        put(layout::kIdentityVersionIndex, c.installedVersion);
        put(layout::kIdentityCpuIndex, c.cpuCode);
    } else {
        put(layout::kDeviceTypeAddress, c.typeCode);
        put(layout::kDeviceVersionAddress, c.installedVersion);
        put(layout::kDeviceCpuAddress, c.cpuCode);
        put(layout::EndVersionIndex(c.words), c.installedVersion);
        put(layout::EndMarkerIndex(c.words), layout::kEndMarker);
    }
}

EmulatedDevice::EmulatedDevice(DeviceConfig config) : config_(std::move(config)) {
    // Padding or truncating to exactly 2 x words bytes fixes the size that ByteOffset and Answer
    // use as the wrap-round modulus.
    config_.memory.resize(2 * std::size_t{config_.words}, 0xFF);
}

std::optional<std::size_t> EmulatedDevice::RequestLength(std::span<const std::uint8_t> pending) const {
    for (const auto& command : kCommands) {
        // Only as many bytes as have arrived are compared: a lone "R" matches the start of RM and
        // gives 0 (wait for more), while "RX" fails every name and ends in nullopt.
        const auto known = std::min(pending.size(), command.name.size());
        if (!std::equal(command.name.begin(), command.name.begin() + known, pending.begin())) continue;
        if (known < command.name.size()) return 0;
        if (command.length != 0) return command.length;
        // Memory write: two name bytes, two address bytes, the data block and one checksum, so 4 +
        // 8 + 1 = 13 bytes word-addressed and 4 + 64 + 1 = 69 byte-addressed.
        return 4 + WriteBlockBytes(config_.addressing) + 1;
    }
    return std::nullopt;
}

// Addresses beyond the memory wrap round, as on a part with fewer address lines.
std::size_t EmulatedDevice::ByteOffset(std::uint32_t address) const {
    const std::size_t step = config_.addressing == Addressing::Word ? 2 : 1;
    // Word addresses are doubled into byte offsets: word address 0x1001 on a 4096-word (8192-byte)
    // device gives 8194 % 8192 = 2.
    return (address * step) % config_.memory.size();
}

std::vector<std::uint8_t> EmulatedDevice::Answer(std::span<const std::uint8_t> request, bool refuseWrite) {
    auto& memory = config_.memory;
    if (StartsWith(request, "QDT")) return {'Q', 'D', 'T'};
    if (StartsWith(request, "EX")) {
        ++executeCount_;
        return {'E', 'X'};
    }
    if (StartsWith(request, "IF")) return {'I', 'F', config_.interfaceP, config_.interfaceQ, 0, 0};

    // Only RM and WM remain here; both carry a little-endian address after the two-letter name.
    const std::uint8_t low = request[2];
    const std::uint8_t high = request[3];
    const std::uint32_t address = low | (high << 8);
    const std::size_t at = ByteOffset(address);
    // The checksum starts as low ^ high ^ 8 and then XORs in each data byte; for address 0x0010
    // the seed is 0x18.
    auto checksum = static_cast<std::uint8_t>(low ^ high ^ 8);

    if (StartsWith(request, "RM")) {
        std::vector<std::uint8_t> reply{'R', 'M'};
        for (std::uint32_t i = 0; i < ReadBlockBytes(config_.addressing); ++i) {
            // Each byte index wraps separately, so a block read near the end of memory continues
            // at offset 0.
            const std::uint8_t b = memory[(at + i) % memory.size()];
            reply.push_back(b);
            checksum ^= b;
        }
        reply.push_back(checksum);
        reply.push_back(0);
        return reply;
    }

    // Memory write: "WM", address, data, checksum.
    const auto data = request.subspan(4, WriteBlockBytes(config_.addressing));
    for (const auto b : data) checksum ^= b;
    // The write is stored only when the XOR matches the byte just after the data and no refusal is
    // forced; the reply's third byte reports 1 or 0 to match.
    const bool accepted = checksum == request[4 + data.size()] && !refuseWrite;
    if (accepted) {
        for (std::size_t i = 0; i < data.size(); ++i) memory[(at + i) % memory.size()] = data[i];
    }
    return {'W', 'M', static_cast<std::uint8_t>(accepted ? 1 : 0)};
}

}  // namespace vt::emu
