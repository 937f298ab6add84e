#include "identify/ImageFile.h"

#include <array>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"

namespace vt {
namespace {

constexpr std::array<std::size_t, 2> kMemoryBytes{2 * 4096, 2 * 8192};

std::string ImageName(int imageId) { return "image " + std::to_string(imageId); }

// The refusal for a word-addressed device: the file's own identity must name a row
// flashed with the same image, and the device's CPU.
std::string WordIdentityRefusal(const SharedState& s, std::span<const std::uint8_t> memory) {
    const std::uint8_t type = IdentityDescramble(memory[layout::kIdentityTypeIndex]);
    const std::uint8_t cpu = IdentityDescramble(memory[layout::kIdentityCpuIndex]);
    const auto row = FindCatalogueRow(CatalogueKeyOf(type));
    if (!row || row->imageId == 0) {
        return "the file's identity names type " + std::to_string(type) + ", which has no firmware image; " +
               s.DeviceDisplayName + " takes " + ImageName(s.FirmwareImageId);
    }
    if (row->imageId != s.FirmwareImageId) {
        return "the file is firmware for " + std::string(row->displayName) + " (" + ImageName(row->imageId) +
               "), not for " + s.DeviceDisplayName + " (" + ImageName(s.FirmwareImageId) + ")";
    }
    if (cpu != s.DeviceCpuCode) {
        return "the file is for CPU code " + std::to_string(cpu) + ", the device has CPU code " +
               std::to_string(s.DeviceCpuCode);
    }
    return {};
}

}  // namespace

std::optional<ImageFileFormat> ImageFileFormatOfSize(std::size_t bytes) {
    for (const auto format : {ImageFileFormat::Stored, ImageFileFormat::Dump}) {
        if (ImageFileSizeFits(bytes, format)) return format;
    }
    return std::nullopt;
}

bool ImageFileSizeFits(std::size_t bytes, ImageFileFormat format) {
    const std::size_t perByte = format == ImageFileFormat::Stored ? kStoredGroupSize : 1;
    for (const std::size_t memory : kMemoryBytes) {
        if (bytes == memory * perByte) return true;
    }
    return false;
}

std::size_t ImageFileMemoryBytes(std::size_t bytes, ImageFileFormat format) {
    return format == ImageFileFormat::Stored ? bytes / kStoredGroupSize : bytes;
}

std::vector<std::uint8_t> ImageFileMemory(std::span<const std::uint8_t> file, ImageFileFormat format) {
    if (format == ImageFileFormat::Dump) return {file.begin(), file.end()};
    std::vector<std::uint8_t> memory(ImageFileMemoryBytes(file.size(), format));
    memory.resize(DecodeStoredImage(file, memory));
    return memory;
}

std::string ImageFileRefusal(const SharedState& s, std::span<const std::uint8_t> memory) {
    const std::size_t deviceBytes = s.ImageWordCount > 0 ? 2 * static_cast<std::size_t>(s.ImageWordCount) : 0;
    if (memory.size() != deviceBytes) {
        return "the file holds " + std::to_string(memory.size()) + " bytes of memory, " + s.DeviceDisplayName +
               " has " + std::to_string(deviceBytes);
    }
    const auto row = FindCatalogueRow(s.CatalogueKey);
    if (row && row->versionAtEndOfMemory) {
        const std::uint8_t marker = IdentityDescramble(memory.back());
        if (marker == layout::kEndMarker) return {};
        return "the file's last byte is " + std::to_string(marker) + ", not the end marker " +
               std::to_string(layout::kEndMarker) + " of " + s.DeviceDisplayName + "'s firmware";
    }
    return WordIdentityRefusal(s, memory);
}

}  // namespace vt
