#pragma once
// Reading device memory back without writing to it: a whole-memory backup, and the
// ranges a flash plan writes, to compare with an image. Reads go through the same
// frames as the block engines' verify passes; nothing here sends a write request.

#include <cstddef>
#include <span>
#include <vector>

#include "core/Context.h"

namespace vt {

// Bytes [first, end) of device memory in address order, as ImageBuffer holds them
// (on word-addressed devices bytes 2w and 2w + 1 are word w).
struct MemorySpan {
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const MemorySpan&) const = default;
};

// The bytes the flash plan of FirmwareImageId leaves holding the image on a device
// of ImageWordCount words. Plan 105 writes the device's own bytes back at byte 32 and
// bytes 48 to 63; those are not part of it.
std::vector<MemorySpan> PlanWrittenSpans(const SharedState& s);
// All of memory: 2 x ImageWordCount bytes.
std::vector<MemorySpan> WholeMemory(const SharedState& s);

// Reads `spans` (widened to whole read blocks) into DeviceMemory, which is resized to
// 2 x ImageWordCount bytes; bytes outside the spans are zero. The blocks are the
// identified device's verify blocks, each read intact within kRetryBudget attempts
// (protocol::ReadMemoryIntact); the progress bar counts them.
// OperationResult 0 when every block was read; -1 after the read error message, or
// after a stop the user asked for (FlashInterrupted set, no message).
void ReadDeviceMemory(Context& c, std::span<const MemorySpan> spans);

// How DeviceMemory compares with ImageBuffer over some spans.
struct MemoryComparison {
    std::size_t differingBytes = 0;
    std::vector<MemorySpan> differingRuns;  // consecutive differing bytes, in address order
    bool Matches() const { return differingBytes == 0; }
};
MemoryComparison CompareWithImage(const SharedState& s, std::span<const MemorySpan> spans);

}  // namespace vt
