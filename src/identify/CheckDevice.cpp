#include "identify/CheckDevice.h"

#include <algorithm>
#include <string_view>

#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "identify/VersionText.h"
#include "images/Decoder.h"
#include "images/ImageLayout.h"
#include "protocol/Commands.h"
#include "protocol/Frames.h"

namespace vt {
namespace {

using protocol::kByteReadBytes;
using protocol::kWordReadBytes;
using protocol::Purge;
using protocol::Reply;

constexpr std::uint32_t kIdentityAddress = 16;
// The identity is read as a word-addressed device answers, whatever the device.
constexpr std::uint32_t kIdentityReplyLength = protocol::ReadReplyLength(kWordReadBytes);
constexpr std::uint32_t kVersionReplyLength = 18;  // header and 16 data bytes, not the checksum
constexpr int kIdlePicture = 100;

struct InterfacePair {
    std::uint8_t p, q;
};
constexpr InterfacePair kAcceptedInterfaces[] = {{32, 9}, {32, 19}, {31, 207}};

// Why identification stopped: the message box it shows, and whether it fails the call.
// After the USB failure the window goes first, since its unload closes the adapter.
struct Exit {
    std::string_view text, title;
    bool failsCall;
};
constexpr Exit kUsbFailure{"USB Connection Failure!", "USB Error", false};
constexpr Exit kNoDevice{"No device detected!", "Check Device", true};
constexpr Exit kReadError{"Error reading device!", "Read Error", true};
constexpr Exit kCpu{"This device does not have a flashable CPU!", "CPU Error!", false};
constexpr Exit kRfFirmware{"This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!", true};
constexpr Exit kNotSupported{"Device not currently supported for upgrading!", "Device not supported!", true};
// What a step of identification ends with: nothing while it may go on.
using Outcome = const Exit*;

void Report(Context& c, const Exit& exit) {
    if (&exit == &kUsbFailure) c.screen.Unload();
    c.screen.ShowMessage(exit.text, exit.title);
    if (exit.failsCall) c.state.OperationResult = -1;
}

void DescrambleReply(SharedState& s, std::uint32_t length) {
    std::transform(s.ReceiveBuffer.begin() + 2, s.ReceiveBuffer.begin() + length, s.ReceiveBuffer.begin() + 2,
                   IdentityDescramble);
}

// The identity reply's checksum, over the bytes as the device stores them. The type
// byte picks the image to flash, so one bit garbled on the line must not make one
// device pass for another. A word-addressed device's reply (8 data bytes) ends within
// the 12 bytes read; a byte-addressed device's (16 data bytes) goes on for 8 more,
// which are read here instead of purged. The family is the one the type byte names:
// if that byte is garbled into the other family, the reply is short or fails its check.
// A type without a catalogue row names no family and no image; it is refused anyway.
bool IdentityChecksumHolds(Context& c) {
    auto& s = c.state;
    const std::uint8_t key = CatalogueKeyOf(IdentityDescramble(s.ReceiveBuffer[2]));
    if (!FindCatalogueRow(key)) return true;
    if (!IsByteAddressed(key)) return protocol::ReadReplyChecksumValid(s, kIdentityAddress, kWordReadBytes);
    return protocol::ReceiveRest(c, protocol::ReadReplyLength(kByteReadBytes)) &&
           protocol::ReadReplyChecksumValid(s, kIdentityAddress, kByteReadBytes);
}

Outcome ReadIdentity(Context& c) {
    auto& s = c.state;
    const Reply reply = protocol::ReadMemory(c, kIdentityAddress, kWordReadBytes, protocol::ReadCheck::Header);
    if (reply == Reply::LinkFailure) return &kReadError;
    const bool intact = reply == Reply::Ok && IdentityChecksumHolds(c);
    if (!Purge(c)) return &kUsbFailure;
    DescrambleReply(s, kIdentityReplyLength);
    if (!intact) return &kReadError;
    s.DeviceTypeCode = s.ReceiveBuffer[2];
    s.InstalledVersion = s.ReceiveBuffer[4];
    s.DeviceCpuCode = s.ReceiveBuffer[6];
    return nullptr;
}

void ApplyCatalogueRow(SharedState& s) {
    s.CatalogueKey = CatalogueKeyOf(s.DeviceTypeCode);
    s.DevicePictureId = kIdlePicture;
    s.FirmwareImageId = 0;
    if (auto row = FindCatalogueRow(s.CatalogueKey)) {
        s.DeviceDisplayName = std::string(row->displayName);
        s.DevicePictureId = row->pictureId;
        s.FirmwareImageId = row->imageId;
        s.ImageWordCount = row->wordCount;
    }
}

// Byte-addressed families keep their installed version in the last bytes of memory.
Outcome ReadEndOfMemoryVersion(Context& c, std::int32_t wordCount) {
    auto& s = c.state;
    const auto address = static_cast<std::uint32_t>(2 * wordCount - 16);
    if (protocol::ReadMemoryHead(c, address, kVersionReplyLength) != Reply::Ok) return &kReadError;
    DescrambleReply(s, kVersionReplyLength);
    const std::uint8_t version = s.ReceiveBuffer[16];
    const std::uint8_t marker = s.ReceiveBuffer[17];
    if (version != 0 || marker != layout::kEndMarker) s.InstalledVersion = version;
    return nullptr;
}

Outcome QueryInterface(Context& c) {
    auto& s = c.state;
    if (protocol::QueryInterface(c) != Reply::Ok) return &kReadError;
    const auto& reply = s.ReceiveBuffer;
    const bool accepted = std::any_of(std::begin(kAcceptedInterfaces), std::end(kAcceptedInterfaces),
                                      [&](const InterfacePair& pair) { return pair.p == reply[2] && pair.q == reply[3]; });
    return accepted ? nullptr : &kRfFirmware;
}

// Pictures the store does not hold (rows that name 301 and 302) show the idle picture.
int ShownPicture(const Context& c) {
    const int id = c.state.DevicePictureId;
    return c.resources.FindPicture(id) ? id : kIdlePicture;
}

void ShowReadyScreen(Context& c) {
    auto& s = c.state;
    auto& screen = c.screen;
    screen.ShowPicture(ShownPicture(c));
    screen.SetDeviceName(s.DeviceDisplayName);
    DecodeFirmwareImage(c);
    s.ImageVersion = OfferedImageVersion(s);
    screen.SetStatusText(
        ComposeVersionLine(s.DeviceTypeCode, FormatVersion(s.InstalledVersion), FormatVersion(s.ImageVersion)));
    screen.SetButtonVisible(kFindDevice, false);
    screen.SetButtonVisible(kFlashDevice, true);
    screen.SetButtonVisible(kAbortFlash, true);
    screen.SetButtonEnabled(kFlashDevice, true);
    screen.SetButtonEnabled(kAbortFlash, true);
}

Outcome Identify(Context& c) {
    auto& s = c.state;
    if (!Purge(c)) return &kUsbFailure;
    c.screen.SetStatusText("Checking Device...");
    if (protocol::Hello(c) != Reply::Ok) return &kNoDevice;
    if (auto e = ReadIdentity(c)) return e;
    ApplyCatalogueRow(s);
    if (IsByteAddressed(s.CatalogueKey)) {
        if (auto e = ReadEndOfMemoryVersion(c, s.ImageWordCount)) return e;
    }
    if (!Purge(c)) return &kUsbFailure;
    if (s.DeviceCpuCode == layout::kUnflashableCpu) return &kCpu;
    if (!Purge(c)) return &kUsbFailure;
    if (!IsExpander(s.DeviceTypeCode)) {
        if (auto e = QueryInterface(c)) return e;
    }
    if (s.FirmwareImageId == 0) return &kNotSupported;
    return nullptr;
}

}  // namespace

int OfferedImageVersion(const SharedState& s) {
    const std::size_t index = s.DeviceCpuCode > layout::kLastWordAddressedCpu
                                  ? layout::EndVersionIndex(static_cast<std::size_t>(s.ImageWordCount))
                                  : layout::kIdentityVersionIndex;
    if (s.OperationResult != 0 || index >= s.ImageBuffer.size()) return 0;
    return IdentityDescramble(s.ImageBuffer[index]);
}

std::optional<UnitIdentity> ReadUnitIdentity(Context& c) {
    auto& s = c.state;
    if (!Purge(c) || ReadIdentity(c) != nullptr) return std::nullopt;
    const std::uint8_t key = CatalogueKeyOf(s.DeviceTypeCode);
    const auto row = FindCatalogueRow(key);
    if (row && IsByteAddressed(key) && ReadEndOfMemoryVersion(c, row->wordCount) != nullptr) return std::nullopt;
    if (!Purge(c)) return std::nullopt;
    return UnitIdentity{s.DeviceTypeCode, s.InstalledVersion};
}

void CheckDevice(Context& c) {
    if (const Outcome exit = Identify(c)) return Report(c, *exit);
    ShowReadyScreen(c);
}

}  // namespace vt
