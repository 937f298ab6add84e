#include <gtest/gtest.h>

#include <vector>

#include "DecodeFixture.h"
#include "images/ImageCodec.h"
#include "images/MemoryResourceStore.h"

using namespace vt;
using Buffer = std::vector<std::uint8_t>;

namespace {

// Two words (four decoded bytes), worked out by hand from the key seed 0x37.
//   group 0: fillers 1+2+3 = 6           out 0x00^0x37^0x06 = 0x31, key 0x3D
//   group 1: fillers 0x80+0x80+0 = 256   sum 0: out = carrier^0x3D,  key unchanged
//   group 2: fillers 3 x 0xFF = 0x2FD    out 0x10^0x3D^0xFD = 0xD0, key 0x13A (low byte 0x3A)
//   group 3: fillers 0                   out 0x3A^0x3A = 0
const Buffer kHandStored = {0x00, 0x01, 0x02, 0x03, 0x3D, 0x80, 0x80, 0x00,
                            0x10, 0xFF, 0xFF, 0xFF, 0x3A, 0x00, 0x00, 0x00};
const Buffer kHandDecoded = {0x31, 0x00, 0xD0, 0x00};

Buffer Noise(std::size_t size, unsigned seed) {
    Buffer b(size);
    for (std::size_t k = 0; k < size; ++k) b[k] = static_cast<std::uint8_t>((k * 131 + seed * 7 + (k >> 3) * 17) ^ (k >> 5));
    return b;
}

}  // namespace

TEST(DecodeFirmwareImage, DecodesGroupsWithTheRunningKey) {
    MemoryResourceStore store;
    store.SetImage(7, kHandStored);
    test::DecodeRun run(store);
    run.context.state.ImageBuffer = Buffer(9, 0xEE);  // replaced wholesale, not merged

    const auto& s = run.Decode(7, 2);
    EXPECT_EQ(s.OperationResult, 0);
    EXPECT_EQ(s.ImageBuffer, kHandDecoded);
    EXPECT_TRUE(run.screen.messages.empty());
}

TEST(DecodeFirmwareImage, MissingImageLeavesTheBufferAsItWas) {
    MemoryResourceStore store;
    store.SetImage(300, kHandStored);
    test::DecodeRun run(store);
    const Buffer before = {1, 2, 3};
    for (int id : {301, 302, 0}) {
        run.context.state.ImageBuffer = before;
        run.context.state.OperationResult = 0;
        const auto& s = run.Decode(id, 8192);
        EXPECT_EQ(s.OperationResult, -1) << id;
        EXPECT_EQ(s.ImageBuffer, before) << id;
    }
    EXPECT_TRUE(run.screen.messages.empty());
}

// A stored image shorter than 8 x words decodes its whole groups, leaves zeros after
// them and fails; one longer than that decodes as its first 8 x words bytes.
TEST(DecodeFirmwareImage, StoredLengthOtherThanTheMemorySize) {
    constexpr int kWords = 64;
    const Buffer decoded = Noise(2 * kWords, 3);
    const Buffer full = EncodeStoredImage(decoded, 99);
    ASSERT_EQ(full.size(), 8u * kWords);

    struct Case {
        std::size_t storedLength;
        std::size_t wholeGroups;
    };
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{4 * 50 + 2, 50}, Case{full.size() - 1, 2 * kWords - 1}}) {
        MemoryResourceStore store;
        store.SetImage(100, Buffer(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.storedLength)));
        test::DecodeRun run(store);
        run.context.state.ImageBuffer = Buffer(3 * kWords, 0xEE);
        const auto& s = run.Decode(100, kWords);

        Buffer expected(2 * kWords, 0);
        std::copy_n(decoded.begin(), c.wholeGroups, expected.begin());
        EXPECT_EQ(s.OperationResult, -1) << c.storedLength;
        EXPECT_EQ(s.ImageBuffer, expected) << c.storedLength;
    }

    Buffer longer = full;
    const Buffer tail = Noise(37, 5);
    longer.insert(longer.end(), tail.begin(), tail.end());
    MemoryResourceStore store;
    store.SetImage(100, longer);
    test::DecodeRun run(store);
    const auto& s = run.Decode(100, kWords);
    EXPECT_EQ(s.OperationResult, 0);
    EXPECT_EQ(s.ImageBuffer, decoded);
}

// The encoder is the other half of the same arithmetic: any seed gives different
// fillers, and every one of them decodes back to the same bytes.
TEST(StoredImageCodec, EncodedImagesDecodeBackWhateverTheFillers) {
    const Buffer decoded = Noise(4096, 11);
    Buffer previous;
    for (std::uint64_t seed : {0ULL, 1ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        const Buffer stored = EncodeStoredImage(decoded, seed);
        EXPECT_NE(stored, previous) << seed;
        Buffer back(decoded.size(), 0);
        EXPECT_EQ(DecodeStoredImage(stored, back), decoded.size());
        EXPECT_EQ(back, decoded) << seed;
        previous = stored;
    }
    EXPECT_EQ(EncodeStoredImage(decoded, 1), EncodeStoredImage(decoded, 1));
}
