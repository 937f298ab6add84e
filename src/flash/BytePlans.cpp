#include "flash/BytePlans.h"

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "link/VDPModule.h"
#include "protocol/Commands.h"

namespace vt {
namespace {

constexpr std::int32_t kWriteBlock = 64;
constexpr auto kVerifyBlock = static_cast<std::int32_t>(protocol::kByteReadBytes);

struct BytePlan {
    std::int16_t start;       // first byte address written and verified
    std::int16_t writeEnd;    // last 64-byte block
    std::int16_t verifyEnd;   // last 16-byte block
    double progressMax;       // twice the region: write half, then verify half
};

constexpr BytePlan kPlan106{3072, 8128, 8176, 10240};
constexpr BytePlan kPlan300{2048, 16320, 16368, 28672};
constexpr BytePlan kPlan107{3072, 16320, 16368, 26624};

void RunBytePlan(Context& c, const BytePlan& plan) {
    auto& s = c.state;
    PurgeAdapter(c);  // not tested: a dead link shows up in the first pass
    c.screen.SetProgressMax(plan.progressMax);
    s.WriteBlockSize = kWriteBlock;
    s.RangeStart = plan.start;
    s.RangeEnd = plan.writeEnd;
    WriteByteBlocks(c);
    if (s.OperationResult != 0) return ShowFlashFailure(c, s.OperationResult == -2 ? kUpdateLinkLost : kDataCorrupted);
    PurgeAdapter(c);
    s.VerifyBlockSize = kVerifyBlock;
    s.RangeStart = plan.start;
    s.RangeEnd = plan.verifyEnd;
    VerifyByteBlocks(c);
    if (s.OperationResult != 0) ShowFlashFailure(c, s.OperationResult == -2 ? kUpdateLinkLost : kVerifyError);
}

}  // namespace

void FlashPlan106(Context& c) { RunBytePlan(c, kPlan106); }
void FlashPlan300(Context& c) { RunBytePlan(c, kPlan300); }
void FlashPlan107(Context& c) { RunBytePlan(c, kPlan107); }

}  // namespace vt
