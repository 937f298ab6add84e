/*
 * Checks the device catalogue against a table written out in the test: which type keys have rows,
 * how bit 6 of a type byte is dropped to form a key, the word count and version placement of each
 * row, and that the identity scramble and descramble functions undo each other over all 256 byte
 * values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"

using namespace vt;

TEST(Catalogue, KeysWithoutRows) {
    // Keys in the gaps between rows, such as 15 between 14 and 16 or 138 between 137 and 139, must
    // find nothing.
    for (int key : {15, 18, 31, 35, 63, 138, 140, 191}) EXPECT_FALSE(FindCatalogueRow(key)) << key;
}

TEST(Catalogue, BitSixIsIgnored) {
    // CatalogueKeyOf clears bit 6 (value 64) and nothing else: 96 is 64 + 32 and becomes 32, 192
    // is 128 + 64 and becomes 128.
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
        // Only these two sizes occur; the 8192-word set must be exactly keys 17 and 32 to 34, all
        // of which also keep their version at the end of memory.
        EXPECT_TRUE(row.wordCount == 4096 || row.wordCount == 8192);
    }
    EXPECT_EQ(endOfMemory, (std::set<int>{12, 13, 14, 17, 32, 33, 34}));
    EXPECT_EQ(large, (std::set<int>{17, 32, 33, 34}));
}

// The device table as the product defines it, written out here independently of the
// code's table: a wrong picture, image, size or name in any row shows the user the
// wrong device or flashes the wrong image.
TEST(Catalogue, EveryRowAndNoOtherKey) {
    struct Row {
        int key;
        const char* name;
        int picture, image, words;
        bool versionAtEnd;
    };
    // clang-format off
    const Row expected[] = {
        {  0, "Unit A01", 101, 102, 4096, false}, {  1, "Unit A02", 102, 100, 4096, false},
        {  2, "Unit A03", 103, 101, 4096, false}, {  3, "Unit A04", 100,   0, 4096, false},
        {  4, "Unit A05", 100,   0, 4096, false}, {  5, "Unit A06", 104, 103, 4096, false},
        {  6, "Unit A07", 101, 102, 4096, false}, {  7, "Unit A08", 102, 100, 4096, false},
        {  8, "Unit A09", 103, 101, 4096, false}, {  9, "Unit B01", 100, 105, 4096, false},
        { 10, "Unit B02", 100, 105, 4096, false}, { 11, "Unit B03", 100, 105, 4096, false},
        { 12, "Unit C01", 100, 106, 4096, true }, { 13, "Unit C02", 100, 106, 4096, true },
        { 14, "Unit C03", 100, 106, 4096, true }, { 16, "Unit D01", 105, 104, 4096, false},
        { 17, "Unit E01", 100, 107, 8192, true }, { 32, "Unit F01", 300, 300, 8192, true },
        { 33, "Unit F02", 301, 301, 8192, true }, { 34, "Unit F03", 302, 302, 8192, true },
        {128, "Unit G01", 201, 200, 4096, false}, {129, "Unit G02", 202, 201, 4096, false},
        {130, "Unit G03", 203, 202, 4096, false}, {131, "Unit G04", 204, 203, 4096, false},
        {132, "Unit G05", 205, 204, 4096, false}, {133, "Unit G06", 206, 205, 4096, false},
        {134, "Unit G07", 207, 206, 4096, false}, {135, "Unit G08", 208, 207, 4096, false},
        {136, "Unit G09", 209, 208, 4096, false}, {137, "Unit G10", 210, 209, 4096, false},
        {139, "Unit G11", 212, 212, 4096, false},
    };
    // clang-format on
    for (int key = 0; key < 256; ++key) {
        // Names the key in any failure raised during this iteration.
        SCOPED_TRACE(key);
        const auto* want =
            std::find_if(std::begin(expected), std::end(expected), [&](const Row& r) { return r.key == key; });
        const auto row = FindCatalogueRow(static_cast<std::uint8_t>(key));
        // An ASSERT ends the whole test at the first key whose presence disagrees, because the
        // field checks below would otherwise read through a missing row or a missing expected
        // entry.
        ASSERT_EQ(row.has_value(), want != std::end(expected));
        if (!row) continue;
        EXPECT_EQ(row->displayName, want->name);
        EXPECT_EQ(row->pictureId, want->picture);
        EXPECT_EQ(row->imageId, want->image);
        EXPECT_EQ(row->wordCount, want->words);
        EXPECT_EQ(row->versionAtEndOfMemory, want->versionAtEnd);
    }
    // Equal counts also catch a catalogue that lists the same key twice, which a lookup by key
    // would hide.
    EXPECT_EQ(CatalogueRows().size(), std::size(expected));
}

TEST(Catalogue, SampleRows) {
    auto row = FindCatalogueRow(139);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->displayName, "Unit G11");
    EXPECT_EQ(row->pictureId, 212);
    EXPECT_EQ(row->imageId, 212);
    // Image id 0 marks a row with no image to flash.
    EXPECT_EQ(FindCatalogueRow(3)->imageId, 0);
    EXPECT_EQ(FindCatalogueRow(16)->displayName, "Unit D01");
    EXPECT_EQ(FindCatalogueRow(10)->imageId, 105);
}

TEST(IdentityScrambling, ScrambleInvertsDescrambleForEveryByte) {
    std::set<int> seen;
    for (int b = 0; b < 256; ++b) {
        auto plain = IdentityDescramble(static_cast<std::uint8_t>(b));
        seen.insert(plain);
        // Descramble then scramble must give back every byte.
        EXPECT_EQ(IdentityScramble(plain), b);
    }
    // 256 distinct results show that descramble maps the byte values one to one.
    EXPECT_EQ(seen.size(), 256u);
    // Zero is not left unchanged by descramble.
    EXPECT_NE(IdentityDescramble(0x00), 0x00);
}
