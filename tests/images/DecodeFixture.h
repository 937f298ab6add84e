/*
 * Gives DecodeFirmwareImage a Context whose adapter can do nothing and whose screen records
 * messages. DecodeRun owns the adapter, screen and context together. It writes the image id and
 * word count into the shared state, runs the decoder, and hands that state back for the test to
 * inspect.
 */
#pragma once
// Runs DecodeFirmwareImage against any resource store. The decoder never touches the
// adapter; the driver here refuses everything, so a stray call would show.

#include <vector>

#include "core/Context.h"
#include "images/Decoder.h"
#include "support/RecordingScreen.h"

namespace vt::test {

class NoAdapter final : public AdapterDriver {
public:
    DriverCapabilities Capabilities() const override { return {.name = "none"}; }
    std::vector<AdapterListing> ListAdapters() override { return {}; }
    // Opening reports that no device was found, and every later call reports an invalid handle, so
    // no handle can ever come from this driver.
    FtStatus FT_OpenEx(const char*, std::uint32_t, FtHandle*) noexcept override { return FT_DEVICE_NOT_FOUND; }
    FtStatus FT_SetBitMode(FtHandle, std::uint8_t, std::uint8_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetBaudRate(FtHandle, std::uint32_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetLatencyTimer(FtHandle, std::uint8_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetUSBParameters(FtHandle, std::uint32_t, std::uint32_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetChars(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_SetTimeouts(FtHandle, std::uint32_t, std::uint32_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_Write(FtHandle, const std::uint8_t*, std::uint32_t, std::uint32_t*) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_Read(FtHandle, std::uint8_t*, std::uint32_t, std::uint32_t*) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_Purge(FtHandle, std::uint32_t) noexcept override { return FT_INVALID_HANDLE; }
    FtStatus FT_Close(FtHandle) noexcept override { return FT_INVALID_HANDLE; }
};

// One decoder run: the state before it is set up by the caller through `state`.
struct DecodeRun {
    explicit DecodeRun(const ResourceStore& store) : context(adapter, screen, store) {}

    SharedState& Decode(int imageId, int wordCount) {
        // The id is narrowed to 16 bits to fit FirmwareImageId.
        context.state.FirmwareImageId = static_cast<std::int16_t>(imageId);
        context.state.ImageWordCount = wordCount;
        DecodeFirmwareImage(context);
        // The reference points into this run's context, so it stays valid only while the DecodeRun
        // lives, and a later Decode overwrites it.
        return context.state;
    }

    // Declared before context so both are built before the Context constructor receives them;
    // declaring them below it would hand it unconstructed members.
    NoAdapter adapter;
    RecordingScreen screen;
    Context context;
};

}  // namespace vt::test
