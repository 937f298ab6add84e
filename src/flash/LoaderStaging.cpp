#include "flash/LoaderStaging.h"

#include <algorithm>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "link/VDPModule.h"
#include "protocol/Frames.h"

namespace vt {
namespace {

constexpr std::uint32_t kWordReadReplyLength = protocol::ReadReplyLength(8);

bool ReplyHoldsPattern(const SharedState& s, const std::array<std::uint8_t, 8>& pattern) {
    return std::equal(pattern.begin(), pattern.end(), s.ReceiveBuffer.begin() + 2);
}

bool ReadGuardBlock(Context& c) {
    protocol::BuildReadRequest(c.state, kGuardWordAddress);
    return FlashExchange(c, kWordReadReplyLength);
}

void WriteAndVerifyLoader(Context& c, const LoaderVariant& v) {
    auto& s = c.state;
    s.RangeStart = v.firstWord;
    s.RangeEnd = v.lastWord;
    s.ImageOffset = 0;
    WriteWordBlocks(c);
    if (s.OperationResult != 0) return;
    s.RangeStart = v.firstWord;
    s.RangeEnd = v.lastWord;
    s.ImageOffset = 0;
    VerifyWordBlocks(c);
}

bool StartLoader(Context& c) {
    protocol::BuildExecute(c.state);
    return FlashExchange(c, protocol::kExecuteLength) && protocol::IsExecuteReply(c.state);
}

}  // namespace

void WriteGuardBlock(Context& c, const LoaderVariant& variant) {
    auto& s = c.state;
    protocol::BuildWriteRequest(s, kGuardWordAddress, variant.guardPattern);
    if (FlashStopped(c) || !SendWriteRequest(c) || !protocol::IsWriteAccepted(s)) {
        ReportFlashFailure(c, kCheckConnection);
        return;
    }
    if (!ReadGuardBlock(c) || !protocol::ReadReplyChecksumValid(s, kGuardWordAddress, 8) ||
        !ReplyHoldsPattern(s, variant.guardPattern)) {
        ReportFlashFailure(c, kCannotBeFlashed);
    }
}

void StageLoader(Context& c, const LoaderVariant& variant) {
    auto& s = c.state;
    PurgeAdapter(c);  // a dead link shows up in the block engine
    const auto loader = c.resources.FindImage(variant.loaderImageId);
    s.ImageBuffer = loader ? std::vector<std::uint8_t>(loader->begin(), loader->end()) : std::vector<std::uint8_t>{};
    WriteAndVerifyLoader(c, variant);
    if (s.OperationResult != 0) {
        ReportFlashFailure(c, kLoaderWriteError);
        return;
    }
    // The loader answers the execute command and keeps the guard pattern in place.
    if (!StartLoader(c) || !ReadGuardBlock(c) || !ReplyHoldsPattern(s, variant.guardPattern)) {
        ReportFlashFailure(c, kCorruptionPossible);
    }
}

}  // namespace vt
