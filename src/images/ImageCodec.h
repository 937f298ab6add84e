#pragma once
// The stored form of a firmware image: one group of four bytes per decoded byte, a
// carrier followed by three fillers. The fillers' sum (mod 256) scrambles the carrier
// and advances a running key that starts at ImageKeySeed:
//   decoded = carrier ^ (key mod 256) ^ (filler sum mod 256);  key += filler sum.
// The decoder and the asset tool both use these two functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ResourceStore.h"

namespace vt {

constexpr std::size_t kStoredGroupSize = 4;

// Decodes as many whole groups of `stored` as fit into `out`, from the first byte of
// each. Returns the number of bytes written to `out`; bytes after them are not touched.
std::size_t DecodeStoredImage(Bytes stored, std::span<std::uint8_t> out);

// Encodes `decoded` into its stored form (4 bytes per decoded byte). The fillers come
// from a generator seeded with `fillerSeed`, so the same seed gives the same file.
std::vector<std::uint8_t> EncodeStoredImage(Bytes decoded, std::uint64_t fillerSeed);

}  // namespace vt
