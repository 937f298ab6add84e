#pragma once
// The sample firmware and loader images that stand in for device code we do not
// carry. Every sample is generated from a fixed seed, so regenerating gives the same
// files byte for byte.

#include <cstdint>
#include <span>
#include <vector>

namespace vt::samples {

struct FirmwareSample {
    int imageId;
    std::uint8_t typeByte;   // the first catalogue key that names the image
    int wordCount;
    bool byteAddressed;
    int writeStart;          // byte-addressed: first byte the flash plan writes
    std::uint8_t version;    // high nibble major, low nibble minor
    std::uint8_t cpuCode;    // word-addressed only; byte-addressed CPUs live in the device
};

struct LoaderSample {
    int imageId;
    int size;
};

std::span<const FirmwareSample> FirmwareSamples();
std::span<const LoaderSample> LoaderSamples();

// The decoded (device memory) bytes of a firmware sample: 2 x wordCount bytes.
std::vector<std::uint8_t> MakeFirmwareImage(const FirmwareSample& sample);
// A loader as stored: it is written to the device as it is.
std::vector<std::uint8_t> MakeLoaderImage(const LoaderSample& sample);

// Filler seed of a stored sample image; fixed per id.
std::uint64_t FillerSeed(int imageId);

}  // namespace vt::samples
