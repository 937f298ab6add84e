// Whether a firmware file given by the user fits the identified device, and how its
// size tells its format.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "core/FormatConstants.h"
#include "emulator/DeviceProfiles.h"
#include "identify/Catalogue.h"
#include "identify/ImageFile.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"
#include "images/BuiltInResources.h"

namespace vt {
namespace {

using ::testing::HasSubstr;

// The shared state identification leaves for the emulator's device of row `key`.
SharedState Identified(const CatalogueRow& row) {
    const auto profile = emu::DeviceProfile(row.key);
    SharedState s;
    s.DeviceTypeCode = row.key;
    s.CatalogueKey = row.key;
    s.DeviceCpuCode = profile.cpuCode;
    s.FirmwareImageId = row.imageId;
    s.ImageWordCount = row.wordCount;
    s.DeviceDisplayName = std::string(row.displayName);
    return s;
}

// The decoded carried image of a row; empty when the updater carries none for it.
std::vector<std::uint8_t> CarriedImage(const CatalogueRow& row) {
    const auto stored = row.imageId != 0 ? BuiltInResources().FindImage(row.imageId) : std::nullopt;
    if (!stored) return {};
    std::vector<std::uint8_t> memory(2 * static_cast<std::size_t>(row.wordCount));
    if (DecodeStoredImage(*stored, memory) != memory.size()) return {};
    return memory;
}

std::string Refusal(const SharedState& device, const std::vector<std::uint8_t>& file, ImageFileFormat format) {
    return ImageFileRefusal(device, ImageFileMemory(file, format), format, BuiltInResources());
}

// Every catalogue row's carried image (as stored, with other fillers than the carried
// file) and a dump of its device, offered to every row's device: taken exactly when
// both rows are flashed with the same image.
TEST(ImageFileRefusal, TakesAFileExactlyWhenItsRowSharesTheDevicesImage) {
    int accepted = 0;
    for (const auto& fileRow : CatalogueRows()) {
        const auto carried = CarriedImage(fileRow);
        const auto dump = emu::DeviceProfile(fileRow.key).memory;
        for (const auto& deviceRow : CatalogueRows()) {
            const bool shared = fileRow.imageId != 0 && fileRow.imageId == deviceRow.imageId;
            const SharedState device = Identified(deviceRow);
            SCOPED_TRACE(std::string(fileRow.displayName) + " onto " + std::string(deviceRow.displayName));
            if (!carried.empty()) {
                const auto stored = EncodeStoredImage(carried, 11);
                EXPECT_EQ(Refusal(device, stored, ImageFileFormat::Stored).empty(), shared) << "stored image";
            }
            const std::string refusal = Refusal(device, dump, ImageFileFormat::Dump);
            EXPECT_EQ(refusal.empty(), shared) << "dump: " << refusal;
            accepted += refusal.empty() ? 1 : 0;
        }
    }
    // Rows 0 and 6, 1 and 7, 2 and 8 share their images, and so do 9 to 11 and 12 to 14.
    EXPECT_GT(accepted, 20);
}

TEST(ImageFileRefusal, FilesWithoutAnIdentityAreRefused) {
    const SharedState word = Identified(*FindCatalogueRow(1));
    const SharedState byte = Identified(*FindCatalogueRow(32));
    std::vector<std::uint8_t> erasedWithMarker(16384, 0xFF);
    erasedWithMarker.back() = IdentityScramble(layout::kEndMarker);
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(8192);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const struct {
        const char* name;
        SharedState device;
        std::vector<std::uint8_t> file;
        const char* refusalPart;
    } cases[] = {
        {"erased", word, std::vector<std::uint8_t>(8192, 0xFF), "no identity: erased memory, every byte is 0xFF"},
        {"all zero", byte, std::vector<std::uint8_t>(16384, 0x00), "no identity: blank memory, every byte is 0x00"},
        {"erased but for the end marker", byte, erasedWithMarker,
         "no identity: erased memory where it belongs (0xFF at byte 16 and 20)"},
        {"random", word, noise, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = Refusal(c.device, c.file, ImageFileFormat::Dump);
        EXPECT_FALSE(refusal.empty());
        EXPECT_THAT(refusal, HasSubstr(c.refusalPart));
    }
}

// Each refusal says what the file is, in the file's own terms.
TEST(ImageFileRefusal, NamesWhatTheFileIs) {
    const SharedState f01 = Identified(*FindCatalogueRow(32));
    const SharedState a02 = Identified(*FindCatalogueRow(1));
    auto foreign = emu::DeviceProfile(1).memory;
    foreign[layout::kIdentityTypeIndex] = IdentityScramble(15);
    auto otherCpu = emu::DeviceProfile(1).memory;
    otherCpu[layout::kIdentityCpuIndex] = IdentityScramble(12);
    auto bit6 = emu::DeviceProfile(1).memory;
    bit6[layout::kIdentityTypeIndex] = IdentityScramble(1 | 0x40);
    const SharedState c01 = Identified(*FindCatalogueRow(12));
    const auto storedForeign = EncodeStoredImage(foreign, 5);
    const std::string scrambled15 = "0x" + std::string(1, "0123456789ABCDEF"[IdentityScramble(15) >> 4]) +
                                    std::string(1, "0123456789ABCDEF"[IdentityScramble(15) & 15]);
    const struct {
        const char* name;
        SharedState device;
        std::vector<std::uint8_t> file;
        ImageFileFormat format;
        std::string refusal;
    } cases[] = {
        {"another row's carried image", f01, EncodeStoredImage(CarriedImage(*FindCatalogueRow(17)), 3),
         ImageFileFormat::Stored, "the file is image 107, the firmware for Unit E01, not for Unit F01 (image 300)"},
        {"another row's dump", f01, emu::DeviceProfile(17).memory, ImageFileFormat::Dump,
         "the file is firmware for Unit E01 (image 107), not for Unit F01 (image 300)"},
        {"a row without an image", a02, emu::DeviceProfile(3).memory, ImageFileFormat::Dump,
         "the file is firmware for Unit A04 (type 3), for which the updater carries no image; Unit A02 takes image 100"},
        {"a type no row has, dumped", a02, foreign, ImageFileFormat::Dump,
         "another product's firmware: its identity names type 15 (descrambled from " + scrambled15 +
             " at byte 32), which no catalogue row has"},
        {"a type no row has, stored", a02, storedForeign, ImageFileFormat::Stored,
         "another product's firmware: its identity names type 15 (descrambled from " + scrambled15 +
             " at memory byte 32 once decoded), which no catalogue row has"},
        {"another CPU", a02, otherCpu, ImageFileFormat::Dump,
         "the file is for CPU code 12 (descrambled), the device has CPU code 11"},
        {"a smaller size", f01, emu::DeviceProfile(1).memory, ImageFileFormat::Dump,
         "the file holds 8192 bytes of memory, Unit F01 has 16384"},
        {"a larger size", c01, emu::DeviceProfile(17).memory, ImageFileFormat::Dump,
         "the file holds 16384 bytes of memory, Unit C01 has 8192"},
        // Identification ignores bit 6 of the type byte, and so does the check.
        {"bit 6 of the type byte", a02, bit6, ImageFileFormat::Dump, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Refusal(c.device, c.file, c.format), c.refusal);
    }
}

TEST(ImageFileFormat, FollowsTheSizeOrTheChoice) {
    EXPECT_EQ(ImageFileFormatOfSize(32768), ImageFileFormat::Stored);
    EXPECT_EQ(ImageFileFormatOfSize(65536), ImageFileFormat::Stored);
    EXPECT_EQ(ImageFileFormatOfSize(8192), ImageFileFormat::Dump);
    EXPECT_EQ(ImageFileFormatOfSize(16384), ImageFileFormat::Dump);
    for (const std::size_t odd : {0u, 1u, 8191u, 8193u, 32767u, 65537u}) EXPECT_EQ(ImageFileFormatOfSize(odd), std::nullopt) << odd;
    EXPECT_FALSE(ImageFileSizeFits(8192, ImageFileFormat::Stored));
    EXPECT_FALSE(ImageFileSizeFits(32768, ImageFileFormat::Dump));

    // A stored file decodes to the memory it was made from; a dump is that memory.
    const auto memory = emu::DeviceProfile(1).memory;
    const auto stored = EncodeStoredImage(memory, 7);
    EXPECT_EQ(ImageFileMemory(stored, ImageFileFormat::Stored), memory);
    EXPECT_EQ(ImageFileMemory(memory, ImageFileFormat::Dump), memory);
}

}  // namespace
}  // namespace vt
