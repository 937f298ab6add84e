#include "emulator/DeviceProfiles.h"

#include <random>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/ImageCodec.h"
#include "images/BuiltInResources.h"
#include "images/ImageLayout.h"

namespace vt::emu {
namespace {

struct Family {
    std::uint8_t firstKey;
    std::uint8_t lastKey;
    std::uint8_t cpuCode;
    std::uint8_t interfaceP;
    std::uint8_t interfaceQ;
};

// clang-format off
constexpr Family kFamilies[] = {
//   keys      cpu  interface pair
    {  0,   8,  11,  32,  19},  // receivers A
    {  9,  11,  12,  32,  19},  // receivers B
    { 12,  14,  15,  32,  19},  // receivers C, byte-addressed
    { 16,  16,  10,  32,   9},  // satellite receiver
    { 17,  17,  16,  32,  19},  // receiver E, byte-addressed, 8192 words
    { 32,  34,  17,  32,   9},  // expanders, byte-addressed
    {128, 139,  14,  31, 207},  // transmitter modules
};
// clang-format on

// Version of the firmware a device without a carried image holds.
constexpr std::uint8_t kOwnFirmwareVersion = 0x21;

// The decoded firmware image `imageId` of `words` words; empty when it is not carried
// whole.
std::vector<std::uint8_t> DecodedImage(std::int16_t imageId, std::int32_t words) {
    const auto stored = BuiltInResources().FindImage(imageId);
    if (!stored) return {};
    std::vector<std::uint8_t> image(2 * static_cast<std::size_t>(words));
    if (DecodeStoredImage(*stored, image) != image.size()) return {};
    return image;
}

// Memory that looks like code: a fixed pseudo-random body per key, so a dump of the
// same set-up is the same file.
std::vector<std::uint8_t> OwnFirmware(std::uint8_t key, std::uint32_t words) {
    std::mt19937 random(0xD0C0u + key);
    std::vector<std::uint8_t> memory(2 * std::size_t{words});
    for (auto& b : memory) b = static_cast<std::uint8_t>(random());
    return memory;
}

}  // namespace

std::uint8_t OlderVersion(std::uint8_t version) {
    const int major = version >> 4;
    const int minor = version & 0x0F;
    if (minor > 0) return static_cast<std::uint8_t>(version - 1);
    if (major > 0) return static_cast<std::uint8_t>(((major - 1) << 4) | 9);
    return version;
}

DeviceConfig DeviceProfile(std::uint8_t key) {
    const auto row = FindCatalogueRow(key);
    const std::uint8_t profileKey = row ? key : 1;
    const auto& catalogued = row ? *row : *FindCatalogueRow(1);

    DeviceConfig d;
    d.typeCode = key;
    d.words = static_cast<std::uint32_t>(catalogued.wordCount);
    d.addressing = catalogued.versionAtEndOfMemory ? Addressing::Byte : Addressing::Word;
    for (const auto& f : kFamilies) {
        if (profileKey < f.firstKey || profileKey > f.lastKey) continue;
        d.cpuCode = f.cpuCode;
        d.interfaceP = f.interfaceP;
        d.interfaceQ = f.interfaceQ;
    }

    d.memory = DecodedImage(catalogued.imageId, catalogued.wordCount);
    if (d.memory.empty()) {
        d.memory = OwnFirmware(profileKey, d.words);
        d.installedVersion = kOwnFirmwareVersion;
    } else {
        const std::size_t versionAt = d.addressing == Addressing::Word ? layout::kIdentityVersionIndex
                                                                       : layout::EndVersionIndex(d.words);
        d.installedVersion = OlderVersion(IdentityDescramble(d.memory[versionAt]));
    }
    StoreIdentity(d);
    return d;
}

}  // namespace vt::emu
