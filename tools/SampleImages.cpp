#include "SampleImages.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/FormatConstants.h"
#include "images/ImageLayout.h"
#include "images/SampleRandom.h"

namespace vt::samples {
namespace {

// Receivers, satellite receiver and transmitter modules use different CPUs of the
// word-addressed family (all flashable: 14 or less, never 13).
constexpr std::uint8_t kReceiverCpu = 12;
constexpr std::uint8_t kSatelliteCpu = 10;
constexpr std::uint8_t kTransmitterCpu = 14;

// clang-format off
constexpr std::array<FirmwareSample, 20> kFirmware{{
//   id   type words  byte   start version cpu
    {100,   1, 4096, false,    0, 0x24, kReceiverCpu},     // 2.4
    {101,   2, 4096, false,    0, 0x31, kReceiverCpu},     // 3.1
    {102,   0, 4096, false,    0, 0x19, kReceiverCpu},     // 1.9
    {103,   5, 4096, false,    0, 0x2A, kReceiverCpu},     // 2.10
    {104,  16, 4096, false,    0, 0x23, kSatelliteCpu},    // 2.3
    {105,   9, 4096, false,    0, 0x15, kReceiverCpu},     // 1.5
    {106,  12, 4096, true,  3072, 0x32, 0},                // 3.2
    {107,  17, 8192, true,  3072, 0x41, 0},                // 4.1
    {200, 128, 4096, false,    0, 0x12, kTransmitterCpu},  // 1.2
    {201, 129, 4096, false,    0, 0x13, kTransmitterCpu},  // 1.3
    {202, 130, 4096, false,    0, 0x20, kTransmitterCpu},  // 2.0
    {203, 131, 4096, false,    0, 0x21, kTransmitterCpu},  // 2.1
    {204, 132, 4096, false,    0, 0x1B, kTransmitterCpu},  // 1.11
    {205, 133, 4096, false,    0, 0x33, kTransmitterCpu},  // 3.3
    {206, 134, 4096, false,    0, 0x26, kTransmitterCpu},  // 2.6
    {207, 135, 4096, false,    0, 0x34, kTransmitterCpu},  // 3.4
    {208, 136, 4096, false,    0, 0x18, kTransmitterCpu},  // 1.8
    {209, 137, 4096, false,    0, 0x29, kTransmitterCpu},  // 2.9
    {212, 139, 4096, false,    0, 0x52, kTransmitterCpu},  // 5.2
    {300,  32, 8192, true,  2048, 0x1C, 0},                // 1.12
}};
// clang-format on

constexpr std::array<LoaderSample, 2> kLoaders{{{1, 656}, {2, 960}}};

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t word) {
    out[at] = static_cast<std::uint8_t>(word & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(word >> 8);
}

// Instruction-like 16-bit words: a handful of opcode shapes with random operands, so
// the body looks like code rather than noise.
std::uint16_t CodeWord(SampleRandom& random) {
    static constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 8> kShapes{{
        {0xE000, 0x0FFF},  // load immediate
        {0x2C00, 0x03FF},  // register move
        {0x0C00, 0x03FF},  // add
        {0x1800, 0x03FF},  // subtract
        {0xF000, 0x03FF},  // conditional branch
        {0xC000, 0x0FFF},  // relative jump
        {0x8000, 0x0FFF},  // load/store displacement
        {0x9000, 0x01FF},  // load/store indirect
    }};
    const auto& [base, operand] = kShapes[random.Below(kShapes.size())];
    return static_cast<std::uint16_t>(base | (random.Next() & operand));
}

// Fills [from, to) with routines, each ending in a return word, separated by lookup
// tables. `from` and `to` are even.
void FillCode(SampleRandom& random, std::vector<std::uint8_t>& out, std::size_t from, std::size_t to) {
    std::size_t at = from;
    bool first = true;  // start with code, not data
    while (at + 2 <= to) {
        if (!first && random.Below(6) == 0) {
            // A lookup table: a sampled curve or a run of ascending values.
            const std::size_t length = std::min<std::size_t>(16 + 2 * random.Below(24), to - at);
            const bool curve = random.Below(2) == 0;
            const std::uint8_t start = random.NextByte();
            for (std::size_t k = 0; k < length; ++k) {
                out[at + k] = curve ? static_cast<std::uint8_t>(128 + 100 * std::sin(0.3 * static_cast<double>(k)))
                                    : static_cast<std::uint8_t>(start + 3 * k);
            }
            at += length;
            continue;
        }
        first = false;
        const std::size_t words = 8 + random.Below(120);
        for (std::size_t k = 0; k + 1 < words && at + 4 <= to; ++k, at += 2) PutWord(out, at, CodeWord(random));
        if (at + 2 <= to) {
            PutWord(out, at, 0x9508);  // return
            at += 2;
        }
    }
}

void PutScrambled(std::vector<std::uint8_t>& out, std::size_t at, std::uint8_t plain) {
    out[at] = IdentityScramble(plain);
}

}  // namespace

std::span<const FirmwareSample> FirmwareSamples() { return kFirmware; }
std::span<const LoaderSample> LoaderSamples() { return kLoaders; }

std::uint64_t FillerSeed(int imageId) { return 0x56544C46ULL * 1000 + static_cast<std::uint64_t>(imageId); }

std::vector<std::uint8_t> MakeFirmwareImage(const FirmwareSample& s) {
    const std::size_t size = 2 * static_cast<std::size_t>(s.wordCount);
    std::vector<std::uint8_t> image(size, 0xFF);
    SampleRandom random(0xF1A5ULL << 16 | static_cast<std::uint64_t>(s.imageId));

    // Code from the start of what the image owns up to a tail of erased flash.
    const std::size_t codeStart = s.byteAddressed ? static_cast<std::size_t>(s.writeStart) : 0;
    const std::size_t tail = 2 * (64 + random.Below(size / 16));
    const std::size_t codeEnd = size - tail;

    if (s.byteAddressed) {
        // Bytes below the written region belong to the device; the image leaves them
        // erased.
        FillCode(random, image, codeStart, codeEnd);
        PutScrambled(image, layout::EndVersionIndex(s.wordCount), s.version);
        PutScrambled(image, layout::EndMarkerIndex(s.wordCount), layout::kEndMarker);
        return image;
    }

    // Reset and interrupt vectors: 16 jumps into the code.
    for (std::size_t w = 0; w < 16; ++w) PutWord(image, 2 * w, static_cast<std::uint16_t>(0xC000 | (64 + random.Below(1900))));
    // Identity block at word 16; the odd bytes are unused and left erased.
    PutScrambled(image, layout::kIdentityTypeIndex, s.typeByte);
    PutScrambled(image, layout::kIdentityVersionIndex, s.version);
    PutScrambled(image, layout::kIdentityCpuIndex, s.cpuCode);
    PutScrambled(image, layout::kIdentityExtraIndex, static_cast<std::uint8_t>(1 + s.imageId % 3));  // board revision
    FillCode(random, image, 40, codeEnd);
    return image;
}

std::vector<std::uint8_t> MakeLoaderImage(const LoaderSample& s) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(s.size), 0xFF);
    SampleRandom random(0x10ADULL << 16 | static_cast<std::uint64_t>(s.imageId));
    // A loader fills its words completely: code, then a short table of constants.
    FillCode(random, image, 0, image.size() - 32);
    for (std::size_t k = image.size() - 32; k < image.size(); ++k) image[k] = random.NextByte();
    return image;
}

}  // namespace vt::samples
