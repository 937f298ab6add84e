/*
 * Checks that the built-in store holds a picture for each catalogue row except ids 301 and 302,
 * and that each picture is a plain bitmap of one fixed shape.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "identify/Catalogue.h"
#include "images/BuiltInResources.h"

using namespace vt;

namespace {

std::uint32_t U32(Bytes b, std::size_t at) {
    // Reads little-endian. The top byte is widened to 32 bits before the 24-bit shift, so the
    // shift does not go through a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

TEST(Pictures, HeldIdsCoverEveryCatalogueRowButTheTwoWithoutPictures) {
    std::vector<int> expected = {100, 101, 102, 103, 104, 105};
    for (int id = 201; id <= 212; ++id) expected.push_back(id);
    expected.push_back(300);
    EXPECT_EQ(BuiltInResources().PictureIds(), expected);

    for (const auto& row : CatalogueRows()) {
        const bool held = BuiltInResources().FindPicture(row.pictureId).has_value();
        EXPECT_EQ(held, row.pictureId != 301 && row.pictureId != 302) << int(row.key);
    }
}

// What the window's picture box loads: an uncompressed 24-bit bitmap of 160 x 120
// with a 40-byte info header, rows bottom-up, and nothing short.
TEST(Pictures, EveryPictureIsA160By120TwentyFourBitBitmap) {
    for (int id : BuiltInResources().PictureIds()) {
        SCOPED_TRACE(id);
        const Bytes b = *BuiltInResources().FindPicture(id);
        // 54 bytes is the 14-byte file header plus the 40-byte info header, the least that every
        // field read below needs.
        ASSERT_GE(b.size(), 54u);
        EXPECT_EQ(std::memcmp(b.data(), "BM", 2), 0);
        EXPECT_EQ(U32(b, 2), b.size());
        const std::uint32_t pixels = U32(b, 10);
        EXPECT_EQ(U32(b, 14), 40u);                              // info header size
        EXPECT_EQ(static_cast<std::int32_t>(U32(b, 18)), 160);  // width
        EXPECT_EQ(static_cast<std::int32_t>(U32(b, 22)), 120);  // height > 0: bottom-up
        EXPECT_EQ(U16(b, 26), 1);                                // planes
        EXPECT_EQ(U16(b, 28), 24);                               // bits per pixel
        EXPECT_EQ(U32(b, 30), 0u);                               // no compression
        // Each row is 160 x 3 = 480 bytes, already a multiple of four, so rows carry no padding
        // and 57600 pixel bytes must follow the offset.
        EXPECT_GE(b.size(), pixels + 160u * 3 * 120);
    }
}
