#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "DecodeFixture.h"
#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/BuiltInResources.h"
#include "images/ImageCodec.h"
#include "images/ImageLayout.h"

using namespace vt;
using Buffer = std::vector<std::uint8_t>;

namespace {

// One entry per firmware image the catalogue names and the store holds, with what
// the catalogue says about it. The first row that names an image gives its type byte.
struct FirmwareEntry {
    int imageId;
    std::uint8_t typeByte;
    int wordCount;
    bool byteAddressed;
};

std::vector<FirmwareEntry> HeldFirmware() {
    std::vector<FirmwareEntry> entries;
    for (const auto& row : CatalogueRows()) {
        if (row.imageId == 0 || !BuiltInResources().FindImage(row.imageId)) continue;
        const bool seen = std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.imageId == row.imageId; });
        if (!seen) entries.push_back({row.imageId, row.key, row.wordCount, row.versionAtEndOfMemory});
    }
    return entries;
}

Buffer Decoded(const FirmwareEntry& e) {
    test::DecodeRun run(BuiltInResources());
    const auto& s = run.Decode(e.imageId, e.wordCount);
    EXPECT_EQ(s.OperationResult, 0) << e.imageId;
    return s.ImageBuffer;
}

}  // namespace

TEST(BuiltInResources, HoldsExactlyTheListedImages) {
    std::vector<int> images = {1, 2, 100, 101, 102, 103, 104, 105, 106, 107};
    for (int id = 200; id <= 209; ++id) images.push_back(id);
    images.insert(images.end(), {212, 300});
    EXPECT_EQ(BuiltInResources().ImageIds(), images);
    for (int id : {0, 3, 99, 108, 210, 211, 301, 302}) EXPECT_FALSE(BuiltInResources().FindImage(id)) << id;
}

TEST(BuiltInResources, EveryFirmwareImageDecodesToItsMemorySize) {
    const auto firmware = HeldFirmware();
    EXPECT_EQ(firmware.size(), 20u);  // every held image except the two loaders
    for (const auto& e : firmware) {
        EXPECT_EQ(BuiltInResources().FindImage(e.imageId)->size(), 8u * e.wordCount) << e.imageId;
        EXPECT_EQ(Decoded(e).size(), 2u * e.wordCount) << e.imageId;
    }
}

TEST(BuiltInResources, ReencodingADecodedImageDecodesBackToTheSameBytes) {
    for (const auto& e : HeldFirmware()) {
        const Buffer first = Decoded(e);
        EXPECT_EQ(Decoded(e), first) << e.imageId << ": a second decoding differs";
        const Buffer stored = EncodeStoredImage(first, 0x5EED + e.imageId);
        Buffer again(first.size(), 0);
        EXPECT_EQ(DecodeStoredImage(stored, again), first.size());
        EXPECT_EQ(again, first) << e.imageId;
    }
}

// Identification reads the offered version at byte 34 of a word-addressed image
// (with the type byte and CPU code beside it) and at the second-to-last byte of a
// byte-addressed one, whose last byte is the end marker.
TEST(BuiltInResources, IdentityAndVersionBytesSitWhereTheMemoryMapSays) {
    std::set<int> versions;
    for (const auto& e : HeldFirmware()) {
        SCOPED_TRACE(e.imageId);
        const Buffer d = Decoded(e);
        std::uint8_t version;
        if (e.byteAddressed) {
            version = IdentityDescramble(d.at(layout::EndVersionIndex(e.wordCount)));
            EXPECT_EQ(IdentityDescramble(d.at(layout::EndMarkerIndex(e.wordCount))), layout::kEndMarker);
        } else {
            version = IdentityDescramble(d.at(layout::kIdentityVersionIndex));
            EXPECT_EQ(IdentityDescramble(d.at(layout::kIdentityTypeIndex)), e.typeByte);
            const auto cpu = IdentityDescramble(d.at(layout::kIdentityCpuIndex));
            EXPECT_LE(cpu, layout::kLastWordAddressedCpu);
            EXPECT_NE(cpu, layout::kUnflashableCpu);
        }
        EXPECT_GE(version, 17);   // above 1.0, so an older installed version still reads as one
        EXPECT_LE(version, 153);  // 9.9, the last displayable version
        versions.insert(version);
        // Not a constant fill: the body holds many distinct byte values.
        EXPECT_GT(std::set<std::uint8_t>(d.begin(), d.end()).size(), 200u);
    }
    EXPECT_GT(versions.size(), 10u);
}

TEST(BuiltInResources, LoadersHaveTheirExactSizesAndHoldCode) {
    for (const auto& [id, size] : {std::pair{1, 656u}, std::pair{2, 960u}}) {
        const auto loader = BuiltInResources().FindImage(id);
        ASSERT_TRUE(loader) << id;
        EXPECT_EQ(loader->size(), size) << id;
        EXPECT_GT(std::set<std::uint8_t>(loader->begin(), loader->end()).size(), 100u) << id;
    }
}
