/*
 * Checks each flashing plan end to end on emulated devices that FlashRig identifies first. A table
 * of plans gives, for each device key, the decoded image the memory must hold afterwards, the byte
 * range written, the exchange count, the progress figures and the points where the port is purged.
 * ExpectFlashed compares the emulator's memory byte by byte with the image inside that range, and
 * with the memory as it was before the flash outside it. The failure tests put faults into the
 * emulator's script at chosen flash exchanges through Range and One, then check the message shown,
 * OperationResult and the exchange at which the flash stopped.
 */
#include <gtest/gtest.h>

#include "flash/FlashRig.h"
#include "support/FlashedMemory.h"

using namespace vt;
using vt::test::CarriedOver;
using vt::test::DecodedImage;
using vt::test::FlashRig;
using vt::test::ShownMessage;

namespace {

struct ByteRange {
    std::size_t first, last;  // [first, last)
};

// One expected outcome per device key: `key` goes into the emulator spec, `imageId` and `words`
// pick the decoded image to compare with, and `exchanges` is counted from the flash's first
// exchange.
struct PlanCase {
    int key;
    int imageId;
    std::int32_t words;
    std::uint32_t exchanges;
    // For the byte plans, max is twice the written bytes, one pass to write and one to verify, and
    // the last value is the start of the last 16-byte verify block: for image 106, 8192 - 3072 =
    // 5120 bytes give 10240, and 10240 - 16 = 10224.
    double max;
    double lastValue;
    ByteRange written;
    std::vector<int> purgedAfter;  // requests sent before each purge of a clean flash
};

// Word plans write every word (the default plan) or words 16 on (image 105); byte plans
// the image from their start address to its end. Word plans purge before staging the
// loader (after the guard write and read-back), the default plan again before its lower
// range; byte plans purge before writing and before verifying.
const PlanCase kPlans[] = {
    {1, 100, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}},
    {2, 101, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}},
    {0, 102, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}},
    {5, 103, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}},
    {16, 104, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}},
    {9, 105, 4096, 2288, 2280, 2280, {32, 8192}, {2}},
    {12, 106, 4096, 400, 10240, 10224, {3072, 8192}, {0, 80}},
    {17, 107, 8192, 1040, 26624, 26608, {3072, 16384}, {0, 208}},
    {32, 300, 8192, 1120, 28672, 28656, {2048, 16384}, {0, 224}},
};

// Bytes that CarriedOver reports for the image fall outside the written range here, so they must
// keep the value the device held before the flash.
void ExpectFlashed(FlashRig& rig, const PlanCase& plan) {
    const auto image = DecodedImage(plan.imageId, plan.words);
    const auto& memory = rig.Memory();
    ASSERT_EQ(memory.size(), image.size());
    std::size_t wrong = 0, touched = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        const bool written = i >= plan.written.first && i < plan.written.last && !CarriedOver(plan.imageId, i);
        if (written) wrong += memory[i] != image[i];
        else touched += memory[i] != rig.before[i];
    }
    EXPECT_EQ(wrong, 0u) << "bytes that differ from the image";
    EXPECT_EQ(touched, 0u) << "bytes outside the plan's ranges that changed";
}

}  // namespace

// Every plan runs over both adapters and must end with OperationResult 0, no message box, the
// status text and progress bar still shown, and neither the flash nor the abort button visible.
TEST(FlashPlans, EveryPlanLeavesTheDeviceHoldingItsImage) {
    for (const char* adapter : {"programmer", "serial"}) {
        for (const auto& plan : kPlans) {
            SCOPED_TRACE(testing::Message() << "image " << plan.imageId << " via " << adapter);
            FlashRig rig("device=" + std::to_string(plan.key) + ",adapter=" + adapter);
            ASSERT_EQ(rig.identifiedResult, 0);
            rig.InvertMemory();
            rig.Flash();
            const auto& screen = rig.rig.screen;
            EXPECT_EQ(rig.rig.State().OperationResult, 0);
            EXPECT_TRUE(screen.messages.empty());
            ExpectFlashed(rig, plan);
            EXPECT_EQ(screen.progressMax, plan.max);
            EXPECT_EQ(screen.progressValue, plan.lastValue);
            // Every progress value is checked against max, not just the final one, since a value
            // that overshot and came back would not show in the last value.
            EXPECT_LE(*std::max_element(screen.progressValues.begin(), screen.progressValues.end()), plan.max);
            EXPECT_EQ(rig.FlashExchanges(), plan.exchanges);
            std::vector<std::pair<int, std::uint32_t>> purges;
            // Each purge in the table is expected to clear both the receive and the transmit
            // queue.
            for (int after : plan.purgedAfter) purges.emplace_back(after, FT_PURGE_RX | FT_PURGE_TX);
            EXPECT_EQ(rig.PurgePoints(), purges);
            EXPECT_EQ(screen.statusText, "Flashing device...");
            EXPECT_TRUE(screen.progressVisible);
            EXPECT_FALSE(screen.buttonVisible[kFlashDevice] || screen.buttonVisible[kAbortFlash]);
        }
    }
}

TEST(FlashPlans, EveryWordImageGoesThroughTheDefaultPlan) {
    for (int key : {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 139}) {
        SCOPED_TRACE(key);
        FlashRig rig("device=" + std::to_string(key));
        rig.Flash();
        EXPECT_EQ(rig.rig.State().OperationResult, 0);
        // The image id is whatever identification left in FirmwareImageId; the rest of the row is
        // the default plan's, so each key must write the same range in the same 2218 exchanges.
        ExpectFlashed(rig, {key, rig.rig.State().FirmwareImageId, 4096, 2218, 2212, 2212, {0, 8192}, {2, 682}});
        EXPECT_EQ(rig.FlashExchanges(), 2218u);
    }
}

// Keys 33 and 34 end with -1 and no message box, send nothing for the flash and leave every byte
// of memory as it was.
TEST(FlashPlans, ImagesNotCarriedStopSilentlyAfterTheDecoder) {
    for (int key : {33, 34}) {
        SCOPED_TRACE(key);
        FlashRig rig("device=" + std::to_string(key));
        rig.Flash();
        EXPECT_EQ(rig.rig.State().OperationResult, -1);
        EXPECT_TRUE(rig.rig.screen.messages.empty());
        EXPECT_EQ(rig.FlashExchanges(), 0u);
        EXPECT_EQ(rig.ChangedBytes(0, rig.Memory().size()), 0u);
    }
}

// Exchange numbers of the default plan, counted from the first of the flash.
namespace word_plan {
// With blocks of four words, the 82 loader blocks (words 32 to 359) are written at exchanges 3 to
// 84 and verified at 85 to 166. The 256 upper blocks are written from 169 and verified from 425.
// After the hello at 682, the 768 lower blocks are written and verified, and these 1536 exchanges
// end at 2218.
constexpr int kGuardWrite = 1, kGuardRead = 2, kLoaderWrite = 3, kLoaderVerify = 85, kExecute = 167,
              kLoaderGuardRead = 168, kUpperWrite = 169, kUpperVerify = 425, kUpperExecute = 681, kHello = 682,
              kLowerWrite = 683;
}  // namespace word_plan

// One injected fault and what it must produce: a single message with `text` and `title`, result
// -1, and a flash of `exchanges` exchanges.
struct FailureCase {
    const char* name;
    std::string faults;  // exchange numbers relative to the flash
    const char* text;
    const char* title;
    std::uint32_t exchanges;  // the flash stops right after the failing one
};

// The fault script counts exchanges from the device's opening, and identification takes three, so
// flash exchange n becomes 3 + n: Range(kLoaderWrite, 50, "refuse") gives "refuse@6-55".
std::string Range(int first, int count, const char* kind) {
    return std::string(kind) + "@" + std::to_string(3 + first) + "-" + std::to_string(3 + first + count - 1);
}
// A single fault, shifted the same way: One(kGuardWrite, "noreply") gives "noreply@4".
std::string One(int n, const char* kind) { return std::string(kind) + "@" + std::to_string(3 + n); }

TEST(FlashPlans, DefaultPlanFailuresShowTheirMessageAndWriteNothingAfter) {
    using namespace word_plan;
    // A fault lasting 50 exchanges on one block uses up the retry budget of 50, so the flash stops
    // at that block's first exchange plus 49: loader write 3 + 49 = 52, upper verify 425 + 49 =
    // 474. A single fault on a guard, execute or hello exchange stops the flash at that exchange.
    const FailureCase cases[] = {
        {"guard write refused", One(kGuardWrite, "refuse"), "Check VDP/Telemetry Station for proper connection.",
         "Communication Failure!", 1},
        {"guard write unanswered", One(kGuardWrite, "noreply"), "Check VDP/Telemetry Station for proper connection.",
         "Communication Failure!", 1},
        {"guard read-back differs", One(kGuardRead, "corrupt"), "This device can not be flashed!", "Write Failure!", 2},
        {"guard read-back checksum", One(kGuardRead, "checksum"), "This device can not be flashed!",
         "Write Failure!", 2},
        {"guard read-back silent", One(kGuardRead, "noreply"), "This device can not be flashed!", "Write Failure!", 2},
        {"loader write", Range(kLoaderWrite, 50, "refuse"),
         "Device write error!  Device can not be flashed - data is corrupted!", "Write Failure!", 52},
        {"loader verify", Range(kLoaderVerify, 50, "corrupt"),
         "Device write error!  Device can not be flashed - data is corrupted!", "Write Failure!", 134},
        {"execute echo", One(kExecute, "echo"), "Device communication error - Corruption possible!", "Write Failure!",
         167},
        {"loader guard differs", One(kLoaderGuardRead, "corrupt"), "Device communication error - Corruption possible!",
         "Write Failure!", 168},
        {"upper range write", Range(kUpperWrite, 50, "refuse"), "Device write error!  Data is corrupted!",
         "Write Failure!", 218},
        {"upper range verify", Range(kUpperVerify, 50, "checksum"), "Device write error!  Data is corrupted!",
         "Write Failure!", 474},
        {"execute after upper range", One(kUpperExecute, "noreply"),
         "Device communication error - Corruption possible!", "Write Failure!", 681},
        {"hello after execute", One(kHello, "echo"), "Device communication error - Corruption possible!",
         "Write Failure!", 682},
        {"lower range write", Range(kLowerWrite, 50, "short"), "Device write error!  Data is corrupted!",
         "Write Failure!", 732},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashRig rig("device=1,faults=" + c.faults);
        rig.Flash();
        // The list must hold exactly one entry, so no failure path may show a second message box.
        EXPECT_EQ(rig.rig.screen.messages, (std::vector<ShownMessage>{{c.text, c.title}}));
        EXPECT_EQ(rig.rig.State().OperationResult, -1);
        EXPECT_EQ(rig.FlashExchanges(), c.exchanges);
    }
}

// The guard read-back after the guard write does not look at the echo; the one after
// the loader starts looks at neither the echo nor the checksum.
TEST(FlashPlans, GuardReadBacksIgnoreWhatTheyDoNotCheck) {
    using namespace word_plan;
    // Each of these faults alone must still let the flash succeed with no message.
    for (const auto& fault :
         {One(kLoaderGuardRead, "checksum"), One(kLoaderGuardRead, "echo"), One(kGuardRead, "echo")}) {
        SCOPED_TRACE(fault);
        FlashRig rig("device=1,faults=" + fault);
        rig.Flash();
        EXPECT_EQ(rig.rig.State().OperationResult, 0);
        EXPECT_TRUE(rig.rig.screen.messages.empty());
    }
}

// The default plan and the plan for image 105 each write a guard pattern of their
// own at word 4092, which their loaders expect.
TEST(FlashPlans, EachWordPlanWritesItsOwnGuardPattern) {
    FlashRig defaultPlan("device=1");
    FlashRig plan105("device=9");
    defaultPlan.Flash();
    plan105.Flash();
    ASSERT_EQ(defaultPlan.rig.State().OperationResult, 0);
    ASSERT_EQ(plan105.rig.State().OperationResult, 0);
    const auto [addressA, patternA] = defaultPlan.FirstWrite();
    const auto [addressB, patternB] = plan105.FirstWrite();
    // Both guard blocks sit at word 4092, the last four words, which is the byte range 8184 to
    // 8192 that ChangedBytes leaves out further down.
    EXPECT_EQ(addressA, 4092u);
    EXPECT_EQ(addressB, 4092u);
    EXPECT_EQ(patternA.size(), 8u);
    EXPECT_NE(patternA, patternB);
}

TEST(FlashPlans, FailedUpperRangeLeavesTheLowerRangeUnwritten) {
    // The eleventh upper block is refused 50 times, so the flash ends after writing ten upper
    // blocks.
    FlashRig rig("device=1,faults=" + Range(word_plan::kUpperWrite + 10, 50, "refuse"));
    rig.Flash();
    // Only the guard block, the loader blocks (words 32 to 359) and ten upper blocks changed.
    EXPECT_EQ(rig.ChangedBytes(0, 64), 0u);
    // From the end of the loader (word 360, byte 720) up to the upper range at byte 6144 lies the
    // lower range, which a failed upper range must leave unwritten.
    EXPECT_EQ(rig.ChangedBytes(2 * 360, 6144), 0u);
    // The upper range from its eleventh block (byte 6144 + 80) up to the guard block at byte 8184
    // stays as it was.
    EXPECT_EQ(rig.ChangedBytes(6144 + 80, 8184), 0u);
}

// Image 105: exchanges counted from the first of the flash.
namespace plan105 {
constexpr int kCarryRead = 245, kUpperWrite = 248, kBodyWrite = 760, kExecute = 1776, kMiddleWrite = 1777;
}  // namespace plan105

TEST(FlashPlans, Plan105Failures) {
    using namespace plan105;
    // Each 50-exchange fault uses up the budget, so the flash stops at its first exchange minus
    // one plus 50: the carried reads fail from 245 and the flash stops at 294. The execute echo
    // stops the flash at 1776 itself.
    const FailureCase cases[] = {
        {"carried reads never right", Range(kCarryRead, 50, "noreply"),
         "Device communication error - Corruption possible!", "Write Failure!", 244 + 50},
        {"upper range", Range(kUpperWrite, 50, "refuse"), "Device write error!  Data is corrupted!", "Write Failure!",
         247 + 50},
        {"body range", Range(kBodyWrite, 50, "refuse"), "Device write error!  Data is corrupted!", "Write Failure!",
         759 + 50},
        {"execute", One(kExecute, "echo"), "Device communication error - Corruption possible!", "Write Failure!", 1776},
        {"middle range", Range(kMiddleWrite, 50, "refuse"), "Device write error!  Data is corrupted!",
         "Write Failure!", 1776 + 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashRig rig("device=9,faults=" + c.faults);
        rig.Flash();
        EXPECT_EQ(rig.rig.screen.messages, (std::vector<ShownMessage>{{c.text, c.title}}));
        EXPECT_EQ(rig.rig.State().OperationResult, -1);
        EXPECT_EQ(rig.FlashExchanges(), c.exchanges);
    }
}

TEST(FlashPlans, Plan105CarriesOnlyCheckedDeviceBytes) {
    using namespace plan105;
    // Garbled replies to the carried reads are read again, never written into the device.
    for (const char* kind : {"corrupt", "checksum", "echo", "short"}) {
        SCOPED_TRACE(kind);
        // Faults on the first and third carried reads: each garbled reply is read again, which
        // accounts for the two extra exchanges beyond 2288, and the memory must still match the
        // image 105 row.
        FlashRig rig(std::string("device=9,faults=") + One(kCarryRead, kind) + ";" + One(kCarryRead + 2, kind));
        rig.Flash();
        EXPECT_EQ(rig.rig.State().OperationResult, 0);
        // kPlans[5] is the image 105 row.
        ExpectFlashed(rig, kPlans[5]);
        EXPECT_EQ(rig.FlashExchanges(), 2288u + 2);
    }
}

// Byte plans: exchanges counted from the first of the flash (identification used 3).
TEST(FlashPlans, BytePlanResultsAndMessages) {
    // `result` is the expected OperationResult, and `purges` is the FT_Purge count over the whole
    // flash.
    struct Case {
        const char* name;
        std::string faults;
        int result;
        const char* text;
        const char* title;
        int purges;
    };
    // Verify begins at flash exchange 225, after 224 write blocks of 64 bytes covering bytes 2048
    // to 16384. Forty-nine corrupt replies there leave one attempt in the budget.
    const std::string verify49Data = Range(225, 49, "corrupt");
    // The last failing attempt decides the outcome. A refused or differing block gives -1 with a
    // write or verify title, while a lost link, I/O error or wrong header gives -2 and "Update
    // Failure!", whichever kind used up the budget before it. Failures while writing see one purge
    // and failures while verifying see two, because byte plans purge before writing and again
    // before verifying.
    const Case cases[] = {
        {"write refused", Range(1, 50, "refuse"), -1, "Device write error!  Data is corrupted!", "Write Failure!", 1},
        {"write link lost", Range(1, 50, "noreply"), -2, "Device communication error - Corruption possible!",
         "Update Failure!", 1},
        {"49 refusals then a lost link", Range(1, 49, "refuse") + ";" + One(50, "noreply"), -2,
         "Device communication error - Corruption possible!", "Update Failure!", 1},
        {"49 lost links then a refusal", Range(1, 49, "ioerror") + ";" + One(50, "refuse"), -1,
         "Device write error!  Data is corrupted!", "Write Failure!", 1},
        {"verify differs", Range(225, 50, "corrupt"), -1, "Device verify error!  Data is corrupted!", "Read Failure!",
         2},
        {"verify header wrong", Range(225, 50, "echo"), -2, "Device communication error - Corruption possible!",
         "Update Failure!", 2},
        {"49 differences then a lost link", verify49Data + ";" + One(274, "noreply"), -2,
         "Device communication error - Corruption possible!", "Update Failure!", 2},
        {"49 lost links then a difference", Range(225, 49, "echo") + ";" + One(274, "checksum"), -1,
         "Device verify error!  Data is corrupted!", "Read Failure!", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlashRig rig("device=32,faults=" + c.faults);
        rig.Flash();
        EXPECT_EQ(rig.rig.State().OperationResult, c.result);
        EXPECT_EQ(rig.rig.screen.messages, (std::vector<ShownMessage>{{c.text, c.title}}));
        EXPECT_EQ(rig.Purges(), c.purges);
    }
}
