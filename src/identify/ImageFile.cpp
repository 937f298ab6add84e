/*
 * Decides whether a firmware file given by the user may be written to the identified device,
 * without touching the device. ImageFileRefusal runs its checks in a fixed order: size first, then
 * a byte-for-byte match with the device's own carried image (accepted), then a match with any
 * other carried image (refused, naming that image's rows), and last the type and CPU identity
 * bytes, read where identification would read them. The format helpers classify a file by its size
 * and turn it into memory bytes in address order, decoding a stored image with DecodeStoredImage.
 * Every refusal is one line of text, and an empty string means the file is accepted.
 */
#include "identify/ImageFile.h"

#include <algorithm>
#include <array>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"
#include "core/ResourceStore.h"

namespace vt {
namespace {

// Memory sizes in bytes of the two word counts (4096 and 8192 words). Both format checks compare
// file sizes against these.
constexpr std::array<std::size_t, 2> kMemoryBytes{2 * 4096, 2 * 8192};
// Memory holding nothing but one of these two fillers carries no identity; erased memory is tested
// before blank memory.
constexpr std::uint8_t kErased = 0xFF;
constexpr std::uint8_t kBlank = 0x00;

std::string ImageName(int imageId) { return "image " + std::to_string(imageId); }

// Writes the high nibble and then the low nibble, so 0xA5 becomes "0xA5" and 7 becomes "0x07".
std::string Hex(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0x0F];
}

// The decoded carried image `imageId` when it is `bytes` long; empty otherwise.
std::vector<std::uint8_t> CarriedMemory(const ResourceStore& store, int imageId, std::size_t bytes) {
    // Image id 0 means the row has no carried image, so it is treated as missing without asking
    // the store.
    const auto stored = imageId != 0 ? store.FindImage(imageId) : std::nullopt;
    if (!stored) return {};
    std::vector<std::uint8_t> memory(bytes);
    // A stored image that decodes to fewer than `bytes` bytes counts as absent, so a truncated
    // asset never matches a file.
    if (DecodeStoredImage(*stored, memory) != bytes) return {};
    return memory;
}

// "Unit A01 and Unit A07": the rows flashed with `imageId`.
std::string RowsOfImage(int imageId) {
    std::vector<std::string_view> names;
    for (const auto& row : CatalogueRows()) {
        if (row.imageId == imageId) names.push_back(row.displayName);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Commas go between names and " and " goes before the last one, so A, B and C gives "A, B
        // and C"; a single name gets no separator.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// The carried image the file is byte for byte, other than the device's own; 0 for none.
int OtherCarriedImage(const ResourceStore& store, std::span<const std::uint8_t> memory, int deviceImage) {
    std::vector<int> tried;
    for (const auto& row : CatalogueRows()) {
        const int id = row.imageId;
        // Skips id 0, the device's own image (the caller has already compared it) and any id seen
        // on an earlier row, because several rows can share one image.
        if (id == 0 || id == deviceImage || std::find(tried.begin(), tried.end(), id) != tried.end()) continue;
        tried.push_back(id);
        const auto carried = CarriedMemory(store, id, memory.size());
        // A non-empty `carried` has exactly memory.size() bytes, so this comparison covers the
        // whole file.
        if (!carried.empty() && std::equal(carried.begin(), carried.end(), memory.begin())) return id;
    }
    return 0;
}

struct IdentityPlace {
    std::size_t type;
    std::size_t cpu;
};

// Where identification finds the type and CPU codes in the memory of the device's
// row: inside the image on word-addressed rows, at the low byte addresses on the others.
IdentityPlace IdentityPlaceOf(const SharedState& s) {
    const auto row = FindCatalogueRow(s.CatalogueKey);
    // Rows whose version lies at the end of memory read type and CPU at byte addresses 16 and 20;
    // all other rows read them at image bytes 32 and 36.
    if (row && row->versionAtEndOfMemory) return {layout::kDeviceTypeAddress, layout::kDeviceCpuAddress};
    return {layout::kIdentityTypeIndex, layout::kIdentityCpuIndex};
}

// "0xA5 at byte 32" in a dump; a stored image holds its memory scrambled, so its
// bytes are named once decoded.
std::string ByteInFile(std::span<const std::uint8_t> memory, std::size_t index, ImageFileFormat format) {
    // A dump is quoted by byte position as it stands in the file; a stored image is quoted by its
    // position in decoded memory.
    const std::string where = format == ImageFileFormat::Dump ? "at byte " : "at memory byte ";
    return Hex(memory[index]) + " " + where + std::to_string(index) +
           (format == ImageFileFormat::Dump ? "" : " once decoded");
}

// A file that carries no identity at all: erased or blank memory.
std::string NoIdentity(std::span<const std::uint8_t> memory, IdentityPlace at, ImageFileFormat format) {
    for (const std::uint8_t filler : {kErased, kBlank}) {
        const bool everywhere = std::all_of(memory.begin(), memory.end(), [&](std::uint8_t b) { return b == filler; });
        const char* what = filler == kErased ? "erased memory" : "blank memory";
        if (everywhere) return std::string("no identity: ") + what + ", every byte is " + Hex(filler);
        // Both identity bytes equal to the filler are enough, even if the rest of memory holds
        // code.
        if (memory[at.type] == filler && memory[at.cpu] == filler) {
            return std::string("no identity: ") + what + " where it belongs (" + ByteInFile(memory, at.type, format) +
                   " and " + std::to_string(at.cpu) + ")";
        }
    }
    return {};
}

// The refusal by the identity the file carries: it must name a row flashed with the
// device's image and the device's CPU code.
std::string IdentityRefusal(const SharedState& s, std::span<const std::uint8_t> memory, ImageFileFormat format) {
    const IdentityPlace at = IdentityPlaceOf(s);
    if (auto none = NoIdentity(memory, at, format); !none.empty()) return none;
    // The identity bytes are held scrambled, so they are descrambled before the catalogue lookup
    // and before the CPU comparison.
    const std::uint8_t type = IdentityDescramble(memory[at.type]);
    const std::uint8_t cpu = IdentityDescramble(memory[at.cpu]);
    const auto row = FindCatalogueRow(CatalogueKeyOf(type));
    if (!row) {
        return "another product's firmware: its identity names type " + std::to_string(type) + " (descrambled from " +
               ByteInFile(memory, at.type, format) + "), which no catalogue row has";
    }
    // The checks run in order: unknown type, then a row with no carried image, then a row flashed
    // with another image, then a CPU mismatch. The CPU is compared only once the image matches.
    if (row->imageId == 0) {
        return "the file is firmware for " + std::string(row->displayName) + " (type " + std::to_string(type) +
               "), for which the updater carries no image; " + s.DeviceDisplayName + " takes " +
               ImageName(s.FirmwareImageId);
    }
    if (row->imageId != s.FirmwareImageId) {
        return "the file is firmware for " + std::string(row->displayName) + " (" + ImageName(row->imageId) +
               "), not for " + s.DeviceDisplayName + " (" + ImageName(s.FirmwareImageId) + ")";
    }
    if (cpu != s.DeviceCpuCode) {
        return "the file is for CPU code " + std::to_string(cpu) + " (descrambled), the device has CPU code " +
               std::to_string(s.DeviceCpuCode);
    }
    return {};
}

}  // namespace

std::optional<ImageFileFormat> ImageFileFormatOfSize(std::size_t bytes) {
    // The stored sizes (32768, 65536) and the dump sizes (8192, 16384) never overlap, so at most
    // one format fits.
    for (const auto format : {ImageFileFormat::Stored, ImageFileFormat::Dump}) {
        if (ImageFileSizeFits(bytes, format)) return format;
    }
    return std::nullopt;
}

bool ImageFileSizeFits(std::size_t bytes, ImageFileFormat format) {
    // A stored image spends four file bytes on each memory byte; for example, a 32768-byte file
    // fits as Stored because 8192 × 4 = 32768.
    const std::size_t perByte = format == ImageFileFormat::Stored ? kStoredGroupSize : 1;
    for (const std::size_t memory : kMemoryBytes) {
        if (bytes == memory * perByte) return true;
    }
    return false;
}

std::size_t ImageFileMemoryBytes(std::size_t bytes, ImageFileFormat format) {
    // For example, a 65536-byte stored file holds 16384 memory bytes.
    return format == ImageFileFormat::Stored ? bytes / kStoredGroupSize : bytes;
}

std::vector<std::uint8_t> ImageFileMemory(std::span<const std::uint8_t> file, ImageFileFormat format) {
    if (format == ImageFileFormat::Dump) return {file.begin(), file.end()};
    std::vector<std::uint8_t> memory(ImageFileMemoryBytes(file.size(), format));
    // The vector is trimmed to the count DecodeStoredImage returns, which here equals file.size()
    // / 4.
    memory.resize(DecodeStoredImage(file, memory));
    return memory;
}

std::string ImageFileSizeRefusal(const SharedState& s, std::span<const std::uint8_t> memory) {
    // For example, 4096 words expect 8192 bytes. A word count of zero or less expects 0, so any
    // non-empty file is refused.
    const std::size_t deviceBytes = s.ImageWordCount > 0 ? 2 * static_cast<std::size_t>(s.ImageWordCount) : 0;
    if (memory.size() == deviceBytes) return {};
    return "the file holds " + std::to_string(memory.size()) + " bytes of memory, " + s.DeviceDisplayName + " has " +
           std::to_string(deviceBytes);
}

std::string ImageFileRefusal(const SharedState& s, std::span<const std::uint8_t> memory, ImageFileFormat format,
                             const ResourceStore& store) {
    // Size is checked first, so the later comparisons with carried images always run on equal
    // lengths.
    if (auto size = ImageFileSizeRefusal(s, memory); !size.empty()) return size;
    const auto own = CarriedMemory(store, s.FirmwareImageId, memory.size());
    // An exact copy of the device's own carried image is accepted without reading its identity
    // bytes.
    if (!own.empty() && std::equal(own.begin(), own.end(), memory.begin())) return {};
    if (const int other = OtherCarriedImage(store, memory, s.FirmwareImageId); other != 0) {
        return "the file is " + ImageName(other) + ", the firmware for " + RowsOfImage(other) + ", not for " +
               s.DeviceDisplayName + " (" + ImageName(s.FirmwareImageId) + ")";
    }
    // Reached only when the file matches no carried image; the identity bytes then decide.
    return IdentityRefusal(s, memory, format);
}

}  // namespace vt
