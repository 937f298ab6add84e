#include <gtest/gtest.h>

#include <numeric>

#include "emulator/EmulatedRig.h"
#include "flash/BlockEngines.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

// An opened emulated device and an image buffer of recognisable bytes.
struct EngineRig {
    explicit EngineRig(std::string_view spec) : rig(spec) {
        rig.Open();
        auto& s = rig.State();
        s.ImageBuffer.resize(2 * s.ImageWordCount);
        std::iota(s.ImageBuffer.begin(), s.ImageBuffer.end(), std::uint8_t{7});
        s.OperationResult = 0;
    }
    void Word(std::int16_t first, std::int16_t last, std::int16_t offset, void (*engine)(Context&)) {
        auto& s = rig.State();
        s.RangeStart = first;
        s.RangeEnd = last;
        s.ImageOffset = offset;
        engine(rig.context);
    }
    EmulatedRig rig;
};

}  // namespace

TEST(WordEngines, EmptyAndOffGridRanges) {
    for (auto engine : {WriteWordBlocks, VerifyWordBlocks}) {
        EngineRig e("device=1");
        auto& s = e.rig.State();
        s.OperationResult = 0;
        e.Word(8, 4, 40, engine);
        EXPECT_EQ(e.rig.Emu().ExchangeCount(), 0u);
        EXPECT_EQ(s.RetryBudget, 50);
        EXPECT_EQ(s.ImageOffset, 40);
        EXPECT_EQ(s.ProgressCount, 0);
        // An end off the block grid still ends with the last block that starts before it.
        e.Word(0, 5, 0, WriteWordBlocks);
        e.Word(0, 5, 0, engine);
        EXPECT_EQ(s.ProgressCount, 4);
        EXPECT_EQ(s.ImageOffset, 16);
        EXPECT_EQ(s.OperationResult, 0);
    }
}

TEST(WordEngines, OneBudgetServesTheWholeCall) {
    // 49 refusals on the first block leave one unit for the rest of the range.
    EngineRig e("device=1,faults=refuse@1-49;refuse@51");
    auto& s = e.rig.State();
    e.Word(0, 12, 0, WriteWordBlocks);
    EXPECT_EQ(s.OperationResult, -1);
    EXPECT_EQ(s.ProgressCount, 1);
    EXPECT_EQ(e.rig.Emu().ExchangeCount(), 51u);
    // One pump per block started and one per resend.
    EXPECT_EQ(e.rig.screen.pumps, 2 + 50);
}

TEST(WordEngines, WrittenBlocksReadBackAndResultIsLeftAlone) {
    EngineRig e("device=1,faults=corrupt@5;checksum@6");
    auto& s = e.rig.State();
    s.OperationResult = 5;  // whatever the caller left is kept on success
    e.Word(100, 112, 200, WriteWordBlocks);
    e.Word(100, 112, 200, VerifyWordBlocks);
    EXPECT_EQ(s.OperationResult, 5);
    EXPECT_EQ(s.ProgressCount, 8);
    EXPECT_EQ(e.rig.Emu().ExchangeCount(), 10u);
    EXPECT_EQ(s.RetryBudget, 48);  // the verify's two failed attempts
    EXPECT_EQ(s.ImageOffset, 232);
    const auto& memory = e.rig.Emu().Memory();
    EXPECT_TRUE(std::equal(memory.begin() + 200, memory.begin() + 232, s.ImageBuffer.begin() + 200));
    EXPECT_EQ(e.rig.screen.progressValue, 8);
}

TEST(ByteEngines, ProgressValuesAndFreshResult) {
    EngineRig e("device=12");
    auto& s = e.rig.State();
    s.OperationResult = -1;
    s.WriteBlockSize = 64;
    s.RangeStart = 3072;
    s.RangeEnd = 8128;
    WriteByteBlocks(e.rig.context);
    EXPECT_EQ(s.OperationResult, 0);
    auto values = e.rig.screen.progressValues;
    ASSERT_EQ(values.size(), 80u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 5056);
    s.VerifyBlockSize = 16;
    s.RangeEnd = 8176;
    e.rig.screen.progressValues.clear();
    VerifyByteBlocks(e.rig.context);
    EXPECT_EQ(s.OperationResult, 0);
    values = e.rig.screen.progressValues;
    ASSERT_EQ(values.size(), 320u);
    EXPECT_EQ(values.front(), 5120);
    EXPECT_EQ(values.back(), 10224);
    EXPECT_EQ(e.rig.Emu().ExchangeCount(), 400u);
}

// The verifier lets the window breathe at the start of every attempt and once more
// after a data failure; after a link failure it tries again at once.
TEST(ByteEngines, VerifierPumpsOnceMoreAfterADataFailure) {
    // Exchange 1 writes the block; the verify's first block fails on its data twice,
    // then on its header, then passes.
    EngineRig e("device=12,faults=corrupt@2;checksum@3;echo@4");
    auto& s = e.rig.State();
    s.WriteBlockSize = 64;
    s.VerifyBlockSize = 16;
    s.RangeStart = 3072;
    s.RangeEnd = 3072;
    WriteByteBlocks(e.rig.context);
    ASSERT_EQ(s.OperationResult, 0);
    e.rig.screen.pumps = 0;
    s.RangeEnd = 3072 + 48;
    VerifyByteBlocks(e.rig.context);
    EXPECT_EQ(s.OperationResult, 0);
    EXPECT_EQ(s.RetryBudget, 47);
    EXPECT_EQ(e.rig.screen.pumps, 4 + 2 + 3);  // 4 attempts and 2 data failures, then 3 blocks
}

TEST(ByteEngines, EmptyRangeSendsNothingAndSucceeds) {
    EngineRig e("device=12");
    auto& s = e.rig.State();
    s.OperationResult = -2;
    s.RangeStart = 100;
    s.RangeEnd = 50;
    WriteByteBlocks(e.rig.context);
    EXPECT_EQ(s.OperationResult, 0);
    EXPECT_EQ(s.RetryBudget, 50);
    EXPECT_TRUE(e.rig.screen.progressValues.empty());
    EXPECT_EQ(e.rig.Emu().ExchangeCount(), 0u);
}

TEST(Engines, StopRequestEndsAfterTheExchangeUnderWay) {
    EngineRig e("device=1");
    auto& s = e.rig.State();
    int blocks = 0;
    e.rig.screen.onPump = [&] { e.rig.screen.stopRequested = ++blocks > 3; };
    e.Word(0, 400, 0, WriteWordBlocks);
    EXPECT_TRUE(s.FlashInterrupted);
    EXPECT_EQ(s.OperationResult, -1);
    EXPECT_EQ(s.ProgressCount, 3);
    EXPECT_EQ(e.rig.Emu().ExchangeCount(), 3u);
}
