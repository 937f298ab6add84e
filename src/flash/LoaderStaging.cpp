/*
 * Prepares a word-addressed device. WriteGuardBlock writes the variant's guard pattern to word
 * 4092 and reads it back. StageLoader then writes and verifies the loader image, executes it and
 * checks that the pattern is still there. Every failure sets OperationResult to -1, and
 * StageLoader does not look at the guard step's result.
 */
#include "flash/LoaderStaging.h"

#include <algorithm>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "protocol/Frames.h"

namespace vt {
namespace {

using protocol::ReadCheck;
using protocol::Reply;

bool ReplyHoldsPattern(const SharedState& s, const std::array<std::uint8_t, 8>& pattern) {
    // The reply's data starts at byte 2 of ReceiveBuffer.
    return std::equal(pattern.begin(), pattern.end(), s.ReceiveBuffer.begin() + 2);
}

bool ReadGuardBlock(Context& c) {
    return protocol::ReadMemory(c, kGuardWordAddress, protocol::kWordReadBytes, ReadCheck::None, FlashExchange) ==
           Reply::Ok;
}

}  // namespace

void WriteGuardBlock(Context& c, const LoaderVariant& variant) {
    auto& s = c.state;
    // With a stop already asked for, no write is sent, and the message stays hidden because
    // FlashInterrupted is set.
    if (FlashStopped(c) ||
        protocol::WriteMemory(c, kGuardWordAddress, variant.guardPattern, WriteExchange) != Reply::Ok)
        return ReportFlashFailure(c, kCheckConnection);
    // Short-circuit order: a failed read or a bad checksum means the buffer is never compared with
    // the pattern.
    if (!ReadGuardBlock(c) || !protocol::ReadReplyChecksumValid(s, kGuardWordAddress, protocol::kWordReadBytes) ||
        !ReplyHoldsPattern(s, variant.guardPattern)) {
        ReportFlashFailure(c, kCannotBeFlashed);
    }
}

void StageLoader(Context& c, const LoaderVariant& variant) {
    auto& s = c.state;
    protocol::Purge(c);  // a dead link shows up in the block engine
    const auto loader = c.resources.FindImage(variant.loaderImageId);
    // A missing loader image leaves ImageBuffer empty rather than holding the previous image.
    s.ImageBuffer = loader ? std::vector<std::uint8_t>(loader->begin(), loader->end()) : std::vector<std::uint8_t>{};
    if (!WriteAndVerifyWords(c, variant.words)) return ReportFlashFailure(c, kLoaderWriteError);
    // The loader answers the execute command and keeps the guard pattern in place.
    if (protocol::Execute(c, FlashExchange) != Reply::Ok || !ReadGuardBlock(c) || !ReplyHoldsPattern(s, variant.guardPattern)) {
        ReportFlashFailure(c, kCorruptionPossible);
    }
}

}  // namespace vt
