#pragma once
// The updater's shared state: every value that its procedures pass to each other.
// Field names are the system's own; widths are as the procedures rely on them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AdapterDriver.h"

namespace vt {

constexpr std::size_t kFrameBufferSize = 256;
// Failed attempts one retrying step may spend: a call of a block engine, one block of
// a read-back, the reads a flash keeps the data of.
constexpr std::int32_t kRetryBudget = 50;

struct SharedState {
    // Frame exchange.
    std::array<std::uint8_t, kFrameBufferSize> SendBuffer{};
    std::uint32_t SendLength = 0;
    std::array<std::uint8_t, kFrameBufferSize> ReceiveBuffer{};
    std::uint32_t ReceiveLength = 0;
    std::uint32_t LinkStatus = 0;

    // Adapter. The handle is pointer-sized: real driver handles are pointers.
    FtHandle AdapterHandle = nullptr;
    std::uint8_t AdapterKind = 0;  // 0 none, 1 device programmer, 2 telemetry station, 3 serial link

    // Result of identification and flashing: 0 success, -1 failure, -2 communication failure.
    std::int16_t OperationResult = 0;

    // Checksum of the memory frame being built or checked.
    std::uint8_t FrameChecksum = 0;

    // Device identity.
    std::uint8_t DeviceTypeCode = 0;
    std::uint8_t DeviceCpuCode = 0;
    std::uint8_t InstalledVersion = 0;
    std::int32_t ImageVersion = 0;
    std::uint8_t CatalogueKey = 0;
    std::int16_t FirmwareImageId = 0;
    std::int16_t DevicePictureId = 100;
    std::int32_t ImageWordCount = 4096;
    std::string DeviceDisplayName;

    // The image being written: decoded firmware or a loader, device memory in address order.
    std::vector<std::uint8_t> ImageBuffer;

    // Block ranges.
    std::int16_t RangeStart = 0;
    std::int16_t RangeEnd = 0;
    std::int16_t ImageOffset = 0;
    std::int32_t WriteBlockSize = 64;
    std::int32_t VerifyBlockSize = 16;
    std::int32_t RetryBudget = kRetryBudget;
    std::int16_t ProgressCount = 0;

    // Device memory as read back (backup and verify), in ImageBuffer's byte order.
    std::vector<std::uint8_t> DeviceMemory;

    // Set when the user stopped a running flash; the flash procedures then show no
    // failure message of their own and the front end reports the interruption.
    bool FlashInterrupted = false;
    // Set when the flash sends its first write request: from then on a run that does
    // not complete leaves the device partly written. Cleared by FlashDevice.
    bool DeviceWriteBegun = false;
};

}  // namespace vt
