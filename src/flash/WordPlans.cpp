#include "flash/Plans.h"

#include <algorithm>
#include <array>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "images/Decoder.h"
#include "protocol/Frames.h"

namespace vt {
namespace {

using protocol::ReadCheck;
using protocol::Reply;

constexpr double kDefaultPlanMax = 2212;
constexpr double kPlan105Max = 2280;

// A word range of a plan: first and last block address, and the ImageBuffer index
// of the first block's bytes.
struct WordRange {
    std::int16_t first, last, imageOffset;
};

constexpr WordRange kUpperRange{3072, 4092, 6144};
constexpr WordRange kLowerRange{0, 3068, 0};
constexpr WordRange kPlan105Body{16, 2044, 32};
constexpr WordRange kPlan105Middle{2048, 3068, 4096};

// Patterns the devices' firmware and loaders expect in the last block of memory.
using GuardPattern = std::array<std::uint8_t, 8>;
constexpr GuardPattern GuardPatternA{0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0x0F, 0xF0};
constexpr GuardPattern GuardPatternB{0x5A, 0xA5, 0x3C, 0xC3, 0x69, 0x96, 0xF0, 0x0F};
constexpr std::uint32_t kGuardWordAddress = 4092;

struct LoaderVariant {
    const GuardPattern& guardPattern;
    int loaderImageId;
    WordRange words;  // the loader image starts at the range's first block
};

// Variant A serves the default word plan, variant B the plan for image 105.
constexpr LoaderVariant kLoaderA{GuardPatternA, 1, {32, 356, 0}};
constexpr LoaderVariant kLoaderB{GuardPatternB, 2, {2560, 3036, 0}};

// WriteWordBlocks, then with the range set again VerifyWordBlocks; false after
// reporting `failure` when either fails.
bool FlashRange(Context& c, const WordRange& range, const FlashMessage& failure = kDataCorrupted) {
    auto& s = c.state;
    for (auto engine : {WriteWordBlocks, VerifyWordBlocks}) {
        s.RangeStart = range.first;
        s.RangeEnd = range.last;
        s.ImageOffset = range.imageOffset;
        engine(c);
        if (s.OperationResult != 0) {
            ReportFlashFailure(c, failure);
            return false;
        }
    }
    return true;
}

// The execute and the hello after it must be echoed: the device runs the range just written.
bool Executed(Context& c) { return protocol::Execute(c, FlashExchange) == Reply::Ok; }

// Reads the guard block back; true when it holds `pattern`.
bool GuardHolds(Context& c, const GuardPattern& pattern) {
    return protocol::ReadMemory(c, kGuardWordAddress, protocol::kWordReadBytes, ReadCheck::None, FlashExchange) ==
               Reply::Ok &&
           std::equal(pattern.begin(), pattern.end(), c.state.ReceiveBuffer.begin() + 2);
}

// Shows its message box and sets OperationResult to -1 on failure, as StageLoader does.
void WriteGuardBlock(Context& c, const LoaderVariant& variant) {
    if (FlashStopped(c) ||
        protocol::WriteMemory(c, kGuardWordAddress, variant.guardPattern, WriteExchange) != Reply::Ok)
        return ReportFlashFailure(c, kCheckConnection);
    if (!GuardHolds(c, variant.guardPattern) ||
        !protocol::ReadReplyChecksumValid(c.state, kGuardWordAddress, protocol::kWordReadBytes))
        ReportFlashFailure(c, kCannotBeFlashed);
}

// Leaves the loader image in ImageBuffer.
void StageLoader(Context& c, const LoaderVariant& variant) {
    auto& s = c.state;
    protocol::Purge(c);  // a dead link shows up in the block engine
    const auto loader = c.resources.FindImage(variant.loaderImageId);
    s.ImageBuffer = loader ? std::vector<std::uint8_t>(loader->begin(), loader->end()) : std::vector<std::uint8_t>{};
    if (!FlashRange(c, variant.words, kLoaderWriteError)) return;
    // The loader answers the execute command and keeps the guard pattern in place.
    if (!Executed(c) || !GuardHolds(c, variant.guardPattern)) ReportFlashFailure(c, kCorruptionPossible);
}

// Device data that the plan for image 105 writes back in place of the image's own:
// the first byte of word 16 and words 24 to 31.
struct CarriedBytes {
    std::uint32_t wordAddress;
    std::size_t count;       // bytes taken from the front of the reply's data
    std::size_t imageIndex;  // where they go in ImageBuffer
};
constexpr CarriedBytes kCarried[] = {{16, 1, 32}, {24, 8, 48}, {28, 8, 56}};

// A reply garbled on the wire would be written into the device for good, so each
// read must come back intact, within one budget for the three reads together.
bool ReadCarriedBytes(Context& c) {
    auto& s = c.state;
    std::int32_t attemptsLeft = kRetryBudget;
    for (const auto& carried : kCarried) {
        if (!protocol::ReadMemoryIntact(c, carried.wordAddress, protocol::kWordReadBytes, attemptsLeft, FlashExchange))
            return false;
        if (carried.imageIndex + carried.count > s.ImageBuffer.size()) return false;
        std::copy_n(s.ReceiveBuffer.begin() + 2, carried.count, s.ImageBuffer.begin() + carried.imageIndex);
    }
    return true;
}

// Guard block, loader, then the decoded firmware in ImageBuffer; false once a step
// has failed (and said so, but for the decoder, which fails silently).
bool PrepareWordDevice(Context& c, const LoaderVariant& loader) {
    auto& s = c.state;
    WriteGuardBlock(c, loader);
    if (s.OperationResult != 0) return false;
    StageLoader(c, loader);
    if (s.OperationResult != 0) return false;
    DecodeFirmwareImage(c);
    return s.OperationResult == 0;
}

}  // namespace

void FlashUpperRange(Context& c) {
    if (!FlashRange(c, kUpperRange)) return;
    if (!Executed(c) || protocol::Hello(c, FlashExchange) != Reply::Ok) ReportFlashFailure(c, kCorruptionPossible);
}

void FlashLowerRange(Context& c) {
    protocol::Purge(c);  // not tested
    FlashRange(c, kLowerRange);
}

void FlashDefaultWordPlan(Context& c) {
    c.screen.SetProgressMax(kDefaultPlanMax);
    if (!PrepareWordDevice(c, kLoaderA)) return;
    FlashUpperRange(c);
    if (c.state.OperationResult == 0) FlashLowerRange(c);
}

void FlashPlan105(Context& c) {
    c.screen.SetProgressMax(kPlan105Max);
    if (!PrepareWordDevice(c, kLoaderB)) return;
    if (!ReadCarriedBytes(c)) return ReportFlashFailure(c, kCorruptionPossible);
    if (!FlashRange(c, kUpperRange) || !FlashRange(c, kPlan105Body)) return;
    if (!Executed(c)) return ReportFlashFailure(c, kCorruptionPossible);
    FlashRange(c, kPlan105Middle);
}

}  // namespace vt
