#include "flash/WordPlans.h"

#include <algorithm>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "flash/LoaderStaging.h"
#include "images/Decoder.h"
#include "protocol/Commands.h"

namespace vt {
namespace {

constexpr double kDefaultPlanMax = 2212;
constexpr double kPlan105Max = 2280;

constexpr WordRange kUpperRange{3072, 4092, 6144};
constexpr WordRange kLowerRange{0, 3068, 0};
constexpr WordRange kPlan105Body{16, 2044, 32};
constexpr WordRange kPlan105Middle{2048, 3068, 4096};

bool FlashRange(Context& c, const WordRange& range) {
    if (WriteAndVerifyWords(c, range)) return true;
    ReportFlashFailure(c, kDataCorrupted);
    return false;
}

// The execute and the hello after it must be echoed: the device runs the range just written.
bool Executed(Context& c) { return protocol::Execute(c, FlashExchange) == protocol::Reply::Ok; }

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

// Words 3072 to 4092 run after the execute, and a hello shows the device answers;
// then the purge and words 0 to 3068.
void FlashDefaultWordPlan(Context& c) {
    c.screen.SetProgressMax(kDefaultPlanMax);
    if (!PrepareWordDevice(c, kLoaderA) || !FlashRange(c, kUpperRange)) return;
    if (!Executed(c) || protocol::Hello(c, FlashExchange) != protocol::Reply::Ok)
        return ReportFlashFailure(c, kCorruptionPossible);
    protocol::Purge(c);  // not tested
    FlashRange(c, kLowerRange);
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
