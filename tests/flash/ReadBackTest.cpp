// Reading a device back without writing: whole-memory reads under faults, and the
// comparison of what a flash plan wrote with its image.

#include <gtest/gtest.h>

#include <algorithm>

#include "flash/FlashRig.h"
#include "flash/ReadBack.h"

namespace vt::test {
namespace {

// Exchanges identification makes on this set-up, so faults can be aimed past it.
std::uint32_t IdentificationExchanges(const std::string& setup) { return FlashRig(setup).exchangesBefore; }

bool SentAWrite(const emu::EmulatorDriver& emu) {
    return std::any_of(emu.Calls().begin(), emu.Calls().end(), [](const emu::RecordedCall& call) {
        return call.name == "FT_Write" && call.data.size() >= 2 && call.data[0] == 'W' && call.data[1] == 'M';
    });
}

void ReadAll(FlashRig& f) {
    f.rig.State().OperationResult = 0;
    ReadDeviceMemory(f.rig.context, WholeMemory(f.rig.State()));
}

struct FaultCase {
    const char* kind;
    std::uint32_t first;  // exchange of the read, from 1
    std::uint32_t last;
    int purges;           // one after each failed read; -1: not counted (a split reply's tail comes late)
};

// Every family's whole memory, byte for byte, whatever single faults and bursts
// within the budget of one block do to the replies; nothing is ever written.
TEST(ReadDeviceMemory, EqualsTheDeviceUnderFaultsWithinTheBudget) {
    const char* devices[] = {"device=1", "device=9,adapter=serial", "device=12", "device=17", "device=32,adapter=telemetry"};
    const FaultCase faults[] = {{"", 0, 0, 0},        {"corrupt", 5, 5, 1}, {"checksum", 7, 7, 1}, {"short", 2, 2, 1},
                                {"noreply", 1, 1, 1}, {"echo", 9, 9, 1},    {"split", 3, 3, -1},   {"noreply", 4, 52, 49}};
    for (const char* device : devices) {
        const std::uint32_t before = IdentificationExchanges(device);
        for (const auto& fault : faults) {
            std::string setup = device;
            if (*fault.kind != '\0') {
                setup += ",faults=" + std::string(fault.kind) + "@" + FlashRig::At(before, fault.first) + "-" +
                         FlashRig::At(before, fault.last);
            }
            SCOPED_TRACE(setup);
            FlashRig f(setup);
            ReadAll(f);
            EXPECT_EQ(f.rig.State().OperationResult, 0);
            EXPECT_TRUE(f.rig.screen.messages.empty());
            EXPECT_EQ(f.rig.State().DeviceMemory, f.Memory());
            EXPECT_FALSE(SentAWrite(f.rig.Emu()));
            EXPECT_EQ(f.rig.screen.progressValue, f.rig.screen.progressMax);
            if (fault.purges >= 0) {
                EXPECT_EQ(f.Purges(), fault.purges);
            }
        }
    }
}

// Fifty failed reads of one block end the read with identification's read error.
TEST(ReadDeviceMemory, FailsWithTheReadErrorPastTheBudgetOfOneBlock) {
    for (const std::uint32_t failures : {49u, 50u}) {
        const std::string device = "device=17";
        const std::uint32_t before = IdentificationExchanges(device);
        FlashRig f(device + ",faults=checksum@" + FlashRig::At(before, 3) + "-" + FlashRig::At(before, 2 + failures));
        ReadAll(f);
        SCOPED_TRACE(failures);
        if (failures < 50) {
            EXPECT_EQ(f.rig.State().OperationResult, 0);
            continue;
        }
        EXPECT_EQ(f.rig.State().OperationResult, -1);
        EXPECT_EQ(f.rig.screen.messages, (std::vector<ShownMessage>{{"Error reading device!", "Read Error"}}));
        EXPECT_EQ(f.FlashExchanges(), 2 + failures) << "two blocks read, then the third tried fifty times";
        EXPECT_FALSE(SentAWrite(f.rig.Emu()));
    }
}

bool InSpans(const std::vector<MemorySpan>& spans, std::size_t i) {
    return std::any_of(spans.begin(), spans.end(), [i](const MemorySpan& s) { return i >= s.first && i < s.end; });
}

// Over the spans the plan is said to write, a flashed device matches its image; every
// byte outside them still holds what the device held before. The memory is inverted
// first, so a byte the plan did not write cannot pass for the image.
TEST(PlanWrittenSpans, AreExactlyWhatEachPlanWrites) {
    for (const char* device : {"device=1", "device=9", "device=12", "device=17", "device=32"}) {
        SCOPED_TRACE(device);
        FlashRig f(device);
        auto& memory = f.rig.Emu().Memory();
        for (auto& b : memory) b = static_cast<std::uint8_t>(~b);
        const std::vector<std::uint8_t> before = memory;
        f.Flash();
        ASSERT_EQ(f.rig.State().OperationResult, 0);

        const auto spans = PlanWrittenSpans(f.rig.State());
        ReadDeviceMemory(f.rig.context, spans);
        ASSERT_EQ(f.rig.State().OperationResult, 0);
        EXPECT_TRUE(CompareWithImage(f.rig.State(), spans).Matches());
        std::size_t unwrittenInSpans = 0;
        for (std::size_t i = 0; i < memory.size(); ++i) {
            if (!InSpans(spans, i)) {
                EXPECT_EQ(memory[i], before[i]) << "byte " << i << " was written outside the spans";
            } else {
                unwrittenInSpans += memory[i] == before[i];
            }
        }
        EXPECT_EQ(unwrittenInSpans, 0u);
    }
}

TEST(CompareWithImage, NamesEveryDifferingByteAsRuns) {
    FlashRig f("device=32");
    f.Flash();
    ASSERT_EQ(f.rig.State().OperationResult, 0);
    auto& memory = f.rig.Emu().Memory();
    memory[5000] ^= 1;
    for (std::size_t i = 9000; i < 9003; ++i) memory[i] ^= 0x80;
    memory[100] ^= 1;  // below what the plan writes: not compared
    const auto spans = PlanWrittenSpans(f.rig.State());
    ReadDeviceMemory(f.rig.context, spans);
    const auto comparison = CompareWithImage(f.rig.State(), spans);
    EXPECT_EQ(comparison.differingBytes, 4u);
    EXPECT_EQ(comparison.differingRuns, (std::vector<MemorySpan>{{5000, 5001}, {9000, 9003}}));
}

// A flash that failed part-way leaves a device that does not match.
TEST(CompareWithImage, APartlyWrittenDeviceDoesNotMatch) {
    const std::string device = "device=32";
    const std::uint32_t before = IdentificationExchanges(device);
    FlashRig f(device + ",faults=refuse@" + FlashRig::At(before, 100) + "-" + FlashRig::At(before, 200));
    f.Flash();
    ASSERT_NE(f.rig.State().OperationResult, 0);
    f.rig.screen.messages.clear();
    const auto spans = PlanWrittenSpans(f.rig.State());
    ReadDeviceMemory(f.rig.context, spans);
    ASSERT_EQ(f.rig.State().OperationResult, 0);
    const auto comparison = CompareWithImage(f.rig.State(), spans);
    EXPECT_FALSE(comparison.Matches());
    ASSERT_FALSE(comparison.differingRuns.empty());
    EXPECT_GE(comparison.differingRuns.front().first, 2048u + 99 * 64) << "the blocks before the refusals were written";
}

}  // namespace
}  // namespace vt::test
