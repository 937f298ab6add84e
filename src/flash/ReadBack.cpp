#include "flash/ReadBack.h"

#include <algorithm>

#include "flash/BlockEngines.h"
#include "flash/FlashMessages.h"
#include "flash/Plans.h"
#include "identify/Catalogue.h"
#include "protocol/Commands.h"

namespace vt {
namespace {

// How one read block maps onto memory bytes.
struct ReadGeometry {
    std::uint32_t dataBytes;     // bytes a read brings
    std::uint32_t bytesPerUnit;  // memory bytes per address unit: 2 for words, 1 for bytes
};

constexpr ReadGeometry kWordReads{protocol::kWordReadBytes, 2};
constexpr ReadGeometry kByteReads{protocol::kByteReadBytes, 1};

std::size_t MemoryBytes(const SharedState& s) {
    return s.ImageWordCount > 0 ? 2 * static_cast<std::size_t>(s.ImageWordCount) : 0;
}

// `spans` cut to memory and widened to whole blocks.
std::vector<MemorySpan> BlockAligned(std::span<const MemorySpan> spans, std::size_t block, std::size_t memory) {
    std::vector<MemorySpan> aligned;
    for (const auto& span : spans) {
        const std::size_t end = std::min(span.end, memory);
        if (span.first >= end) continue;
        aligned.push_back({span.first / block * block, std::min((end + block - 1) / block * block, memory)});
    }
    return aligned;
}

std::size_t BlockCount(std::span<const MemorySpan> aligned, std::size_t block) {
    std::size_t blocks = 0;
    for (const auto& span : aligned) blocks += (span.end - span.first) / block;
    return blocks;
}

// The read-back's exchange: window events go through before every attempt.
bool PumpedExchange(Context& c, std::uint32_t replyLength) {
    return PumpEvents(c) && protocol::PlainExchange(c, replyLength);
}

// One block into DeviceMemory at `index`; false once the attempts are spent or the
// user asked to stop.
bool ReadBlock(Context& c, const ReadGeometry& geometry, std::size_t index) {
    auto& s = c.state;
    const auto address = static_cast<std::uint32_t>(index / geometry.bytesPerUnit);
    std::int32_t attemptsLeft = kRetryBudget;
    if (!protocol::ReadMemoryIntact(c, address, geometry.dataBytes, attemptsLeft, PumpedExchange)) return false;
    std::copy_n(s.ReceiveBuffer.begin() + 2, geometry.dataBytes, s.DeviceMemory.begin() + static_cast<long>(index));
    return true;
}

}  // namespace

std::vector<MemorySpan> WholeMemory(const SharedState& s) { return {{0, MemoryBytes(s)}}; }

std::vector<MemorySpan> PlanWrittenSpans(const SharedState& s) {
    const std::size_t end = MemoryBytes(s);
    if (s.FirmwareImageId == kPlan105Image) return {{33, 48}, {64, end}};
    if (const BytePlan* plan = FindBytePlan(s.FirmwareImageId)) return {{static_cast<std::size_t>(plan->start), end}};
    return {{0, end}};  // the default word plan: guard block and loader are written over too
}

void ReadDeviceMemory(Context& c, std::span<const MemorySpan> spans) {
    auto& s = c.state;
    const ReadGeometry geometry = IsByteAddressed(s.CatalogueKey) ? kByteReads : kWordReads;
    const std::size_t memory = MemoryBytes(s);
    s.FlashInterrupted = false;
    s.DeviceMemory.assign(memory, 0);
    const auto aligned = BlockAligned(spans, geometry.dataBytes, memory);
    c.screen.SetProgressMax(static_cast<double>(BlockCount(aligned, geometry.dataBytes)));
    c.screen.SetProgressValue(0);
    double done = 0;
    for (const auto& span : aligned) {
        for (std::size_t index = span.first; index < span.end; index += geometry.dataBytes) {
            if (!ReadBlock(c, geometry, index)) return ReportFlashFailure(c, kReadError);
            c.screen.SetProgressValue(++done);
        }
    }
    s.OperationResult = 0;
}

MemoryComparison CompareWithImage(const SharedState& s, std::span<const MemorySpan> spans) {
    MemoryComparison result;
    auto& runs = result.differingRuns;
    for (const auto& span : spans) {
        for (std::size_t i = span.first; i < std::min(span.end, s.DeviceMemory.size()); ++i) {
            // A byte the image does not have cannot match it.
            if (i < s.ImageBuffer.size() && s.DeviceMemory[i] == s.ImageBuffer[i]) continue;
            ++result.differingBytes;
            if (!runs.empty() && runs.back().end == i) {
                runs.back().end = i + 1;
            } else {
                runs.push_back({i, i + 1});
            }
        }
    }
    return result;
}

}  // namespace vt
