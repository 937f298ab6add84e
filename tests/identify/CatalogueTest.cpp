#include <gtest/gtest.h>

#include <set>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"

using namespace vt;

TEST(Catalogue, KeysWithoutRows) {
    for (int key : {15, 18, 31, 35, 63, 138, 140, 191}) EXPECT_FALSE(FindCatalogueRow(key)) << key;
}

TEST(Catalogue, BitSixIsIgnored) {
    EXPECT_EQ(CatalogueKeyOf(64), 0);
    EXPECT_EQ(CatalogueKeyOf(96), 32);
    EXPECT_EQ(CatalogueKeyOf(80), 16);
    EXPECT_EQ(CatalogueKeyOf(192), 128);
}

TEST(Catalogue, EndOfMemoryVersionAndLargeMemoryRows) {
    std::set<int> endOfMemory, large;
    for (const auto& row : CatalogueRows()) {
        if (row.versionAtEndOfMemory) endOfMemory.insert(row.key);
        if (row.wordCount == 8192) large.insert(row.key);
        EXPECT_TRUE(row.wordCount == 4096 || row.wordCount == 8192);
    }
    EXPECT_EQ(endOfMemory, (std::set<int>{12, 13, 14, 17, 32, 33, 34}));
    EXPECT_EQ(large, (std::set<int>{17, 32, 33, 34}));
}

TEST(Catalogue, SampleRows) {
    auto row = FindCatalogueRow(139);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->displayName, "Unit G11");
    EXPECT_EQ(row->pictureId, 212);
    EXPECT_EQ(row->imageId, 212);
    EXPECT_EQ(FindCatalogueRow(3)->imageId, 0);
    EXPECT_EQ(FindCatalogueRow(16)->displayName, "Unit D01");
    EXPECT_EQ(FindCatalogueRow(10)->imageId, 105);
}

TEST(IdentityScrambling, ScrambleInvertsDescrambleForEveryByte) {
    std::set<int> seen;
    for (int b = 0; b < 256; ++b) {
        auto plain = IdentityDescramble(static_cast<std::uint8_t>(b));
        seen.insert(plain);
        EXPECT_EQ(IdentityScramble(plain), b);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_NE(IdentityDescramble(0x00), 0x00);
}
