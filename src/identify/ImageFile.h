#pragma once
// A firmware file given by the user instead of a carried image: either a stored image
// (the form of assets/images, four bytes per memory byte) or a plain memory dump (the
// decoder's output, as a backup read from a device holds it). The checks decide
// whether it may be written to the identified device; they never touch the device.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/SharedState.h"

namespace vt {

class ResourceStore;

enum class ImageFileFormat { Stored, Dump };

// The format a file of `bytes` bytes has: a stored image of 4096 or 8192 words
// (32768 or 65536 bytes) or a dump of one (8192 or 16384 bytes); none for any other size.
std::optional<ImageFileFormat> ImageFileFormatOfSize(std::size_t bytes);
// True when a file of `bytes` bytes is a whole image of a catalogued size in `format`.
bool ImageFileSizeFits(std::size_t bytes, ImageFileFormat format);
// Device memory bytes the file holds (a quarter of a stored image's size).
std::size_t ImageFileMemoryBytes(std::size_t bytes, ImageFileFormat format);

// The file's memory bytes in address order (a stored image is decoded).
std::vector<std::uint8_t> ImageFileMemory(std::span<const std::uint8_t> file, ImageFileFormat format);

// Empty when `memory` is as long as the identified device's memory (2 x
// ImageWordCount); otherwise one line saying both sizes. No file of another size is
// ever written, not even with --force.
std::string ImageFileSizeRefusal(const SharedState& s, std::span<const std::uint8_t> memory);

// Empty when `memory` may be written to the identified device in `s`: it is the
// device's size (2 x ImageWordCount) and passes the family check. It does when
// it is, byte for byte, the image `store` carries for the device's row, or when the
// identity it carries (type and CPU codes, scrambled, where identification reads them
// for the device's addressing) names a catalogue row flashed with the device's image,
// and the device's CPU code. Otherwise one line naming what the file is instead, in
// the file's own terms (`format`: a byte is quoted as it stands in a dump, or decoded).
// The check shows that the file's identity bytes name the device's family, no more: a
// file whose identity bytes were edited passes it.
std::string ImageFileRefusal(const SharedState& s, std::span<const std::uint8_t> memory, ImageFileFormat format,
                             const ResourceStore& store);

}  // namespace vt
