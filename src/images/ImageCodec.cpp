#include "images/ImageCodec.h"

#include <algorithm>

#include "core/FormatConstants.h"
#include "images/SampleRandom.h"

namespace vt {
namespace {

// Only the low 8 bits of the running key take part, so it is kept as a byte.
std::uint8_t FillerSum(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return static_cast<std::uint8_t>(a + b + c);
}

}  // namespace

std::size_t DecodeStoredImage(Bytes stored, std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), stored.size() / kStoredGroupSize);
    std::uint8_t ImageKey = ImageKeySeed;  // the running key: only its low byte takes part
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = n * kStoredGroupSize;
        const std::uint8_t m = FillerSum(stored[i + 1], stored[i + 2], stored[i + 3]);
        out[n] = static_cast<std::uint8_t>(stored[i] ^ ImageKey ^ m);
        ImageKey = static_cast<std::uint8_t>(ImageKey + m);
    }
    return count;
}

std::vector<std::uint8_t> EncodeStoredImage(Bytes decoded, std::uint64_t fillerSeed) {
    SampleRandom random(fillerSeed);
    std::vector<std::uint8_t> stored(decoded.size() * kStoredGroupSize);
    std::uint8_t ImageKey = ImageKeySeed;  // the running key: only its low byte takes part
    for (std::size_t n = 0; n < decoded.size(); ++n) {
        std::uint8_t* group = &stored[n * kStoredGroupSize];
        for (int f = 1; f <= 3; ++f) group[f] = random.NextByte();
        const std::uint8_t m = FillerSum(group[1], group[2], group[3]);
        group[0] = static_cast<std::uint8_t>(decoded[n] ^ ImageKey ^ m);
        ImageKey = static_cast<std::uint8_t>(ImageKey + m);
    }
    return stored;
}

}  // namespace vt
