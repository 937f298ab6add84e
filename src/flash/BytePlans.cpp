/*
 * Runs the byte-addressed flash plans from one table. Each row names the images it flashes, its
 * address range and its progress scale, and each row's procedure hands that row to RunBytePlan,
 * which writes the range in blocks and then reads it back to verify.
 */
#include "flash/Plans.h"

#include <algorithm>
#include <iterator>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "protocol/Commands.h"

namespace vt {
namespace {

constexpr std::int32_t kWriteBlock = 64;
constexpr auto kVerifyBlock = static_cast<std::int32_t>(protocol::kByteReadBytes);

constexpr BytePlan kBytePlans[] = {
    {106, 106, 3072, 8128, 8176, 10240, FlashPlan106},
    {300, 302, 2048, 16320, 16368, 28672, FlashPlan300},
    {107, 107, 3072, 16320, 16368, 26624, FlashPlan107},
};

}  // namespace

void FlashPlan106(Context& c) { RunBytePlan(c, kBytePlans[0]); }
void FlashPlan300(Context& c) { RunBytePlan(c, kBytePlans[1]); }
void FlashPlan107(Context& c) { RunBytePlan(c, kBytePlans[2]); }

const BytePlan* FindBytePlan(int imageId) {
    // Rows are checked in table order, so image 301 falls in the second row's 300 to 302 range and
    // its plan writes from address 2048.
    const auto* plan = std::find_if(std::begin(kBytePlans), std::end(kBytePlans), [imageId](const BytePlan& p) {
        return imageId >= p.firstImage && imageId <= p.lastImage;
    });
    return plan == std::end(kBytePlans) ? nullptr : plan;
}

void RunBytePlan(Context& c, const BytePlan& plan) {
    auto& s = c.state;
    protocol::Purge(c);  // not tested: a dead link shows up in the first pass
    c.screen.SetProgressMax(plan.progressMax);
    s.WriteBlockSize = kWriteBlock;
    s.RangeStart = plan.start;
    s.RangeEnd = plan.writeEnd;
    WriteByteBlocks(c);
    // The verify pass runs only after the whole range was written; -2 (lost link) picks the
    // update-failure message, and any other non-zero result picks the data-corrupted one.
    if (s.OperationResult != 0) return ShowFlashFailure(c, s.OperationResult == -2 ? kUpdateLinkLost : kDataCorrupted);
    protocol::Purge(c);
    s.VerifyBlockSize = kVerifyBlock;
    s.RangeStart = plan.start;
    s.RangeEnd = plan.verifyEnd;
    VerifyByteBlocks(c);
    if (s.OperationResult != 0) ShowFlashFailure(c, s.OperationResult == -2 ? kUpdateLinkLost : kVerifyError);
}

}  // namespace vt
