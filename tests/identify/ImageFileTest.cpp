// Whether a firmware file given by the user fits the identified device, and how its
// size tells its format.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "identify/ImageFile.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"

namespace vt {
namespace {

using ::testing::HasSubstr;

// The shared state identification leaves for a device of catalogue row `key`.
SharedState Identified(std::uint8_t key, std::uint8_t cpu) {
    // Builds the state identification would leave, taking image id, word count and display name
    // from the row; every key used below must name a catalogue row, since the result is used
    // through -> directly.
    const auto row = FindCatalogueRow(key);
    SharedState s;
    s.DeviceTypeCode = key;
    s.CatalogueKey = key;
    s.DeviceCpuCode = cpu;
    s.FirmwareImageId = row->imageId;
    s.ImageWordCount = row->wordCount;
    s.DeviceDisplayName = std::string(row->displayName);
    return s;
}

// Memory of `words` words carrying a word-addressed identity, or a byte-addressed end.
std::vector<std::uint8_t> WordImage(std::uint8_t type, std::uint8_t cpu) {
    // The buffer is always 8192 bytes of filler. Only the type and CPU bytes are set, each passed
    // through IdentityScramble, which is how the refusal check expects to find them.
    std::vector<std::uint8_t> memory(8192, 0x5A);
    memory[layout::kIdentityTypeIndex] = IdentityScramble(type);
    memory[layout::kIdentityCpuIndex] = IdentityScramble(cpu);
    return memory;
}
std::vector<std::uint8_t> ByteImage(std::size_t bytes, std::uint8_t marker) {
    std::vector<std::uint8_t> memory(bytes, 0x5A);
    // The last byte holds the scrambled marker, so layout::kEndMarker gives an image that ends
    // properly and 0 gives one that does not.
    memory.back() = IdentityScramble(marker);
    return memory;
}

struct RefusalCase {
    const char* name;
    SharedState device;
    std::vector<std::uint8_t> memory;
    const char* refusalPart;  // nullptr: accepted
};

TEST(ImageFileRefusal, AcceptsOnlyFilesForTheDevicesImageAndCpu) {
    // Acceptance goes by image and CPU, not by row. Row 0 accepts row 6's memory because both name
    // the same image, and a type byte of 1 | 0x40 (65) still matches row 1, so bit 6 is ignored.
    const RefusalCase cases[] = {
        {"its own row", Identified(1, 11), WordImage(1, 11), nullptr},
        {"a row that shares the image", Identified(0, 11), WordImage(6, 11), nullptr},
        {"bit 6 of the type byte", Identified(1, 11), WordImage(1 | 0x40, 11), nullptr},
        {"another row's image", Identified(1, 11), WordImage(2, 11), "Unit A03 (image 101), not for Unit A02 (image 100)"},
        {"a row without an image", Identified(1, 11), WordImage(3, 11), "no firmware image"},
        {"another CPU", Identified(1, 11), WordImage(1, 12), "CPU code 12"},
        {"a byte-addressed image", Identified(12, 15), ByteImage(8192, layout::kEndMarker), nullptr},
        {"no end marker", Identified(12, 15), ByteImage(8192, 0), "end marker"},
        {"another size", Identified(17, 16), ByteImage(8192, layout::kEndMarker), "8192 bytes of memory, Unit E01 has 16384"},
        {"a larger size", Identified(12, 15), ByteImage(16384, layout::kEndMarker), "16384 bytes of memory, Unit C01 has 8192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string means accepted; a refusal only has to contain the expected part.
        const std::string refusal = ImageFileRefusal(c.device, c.memory);
        if (c.refusalPart == nullptr) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_THAT(refusal, HasSubstr(c.refusalPart));
        }
    }
}

TEST(ImageFileFormat, FollowsTheSizeOrTheChoice) {
    // A stored file is four times the size of the memory it holds: 8192 bytes of memory store as
    // 32768, and 16384 as 65536.
    EXPECT_EQ(ImageFileFormatOfSize(32768), ImageFileFormat::Stored);
    EXPECT_EQ(ImageFileFormatOfSize(65536), ImageFileFormat::Stored);
    EXPECT_EQ(ImageFileFormatOfSize(8192), ImageFileFormat::Dump);
    EXPECT_EQ(ImageFileFormatOfSize(16384), ImageFileFormat::Dump);
    // Every other length, including zero and one byte either side of a valid size, has no format.
    for (const std::size_t odd : {0u, 1u, 8191u, 8193u, 32767u, 65537u}) EXPECT_EQ(ImageFileFormatOfSize(odd), std::nullopt) << odd;
    EXPECT_FALSE(ImageFileSizeFits(8192, ImageFileFormat::Stored));
    EXPECT_FALSE(ImageFileSizeFits(32768, ImageFileFormat::Dump));

    // A stored file decodes to the memory it was made from; a dump is that memory.
    const auto memory = WordImage(1, 11);
    // Seed 7 only chooses the filler bytes; the decoded memory is the same whatever the seed.
    const auto stored = EncodeStoredImage(memory, 7);
    EXPECT_EQ(ImageFileMemory(stored, ImageFileFormat::Stored), memory);
    EXPECT_EQ(ImageFileMemory(memory, ImageFileFormat::Dump), memory);
}

}  // namespace
}  // namespace vt
