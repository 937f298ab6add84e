/*
 * Opens, configures and drives the USB adapter through the driver in Context, recording each
 * driver status in LinkStatus and the open handle in AdapterHandle. OpenAdapter tries each known
 * adapter kind by description; OpenAdapterBySerial opens one serial number and accepts it only if
 * its description names a known kind. Both then run the configuration sequence and close the
 * adapter if it fails. SendFrame writes SendBuffer and, on a serial link, reads back the echo;
 * ReceiveFrame fills ReceiveBuffer with exactly ReceiveLength bytes or sets kShortReceive;
 * ExchangeFrame chains the two, and callers read LinkStatus after each call.
 */
#include "link/VDPModule.h"

#include <algorithm>

namespace vt {
namespace {

bool OpenByDescription(Context& c, std::string_view description) {
    auto& s = c.state;
    FtHandle handle = nullptr;
    // The descriptions are literals, so data() is NUL-terminated.
    s.LinkStatus = c.driver.FT_OpenEx(description.data(), FT_OPEN_BY_DESCRIPTION, &handle);
    // The handle is kept only on success, so a failed open leaves AdapterHandle null.
    s.AdapterHandle = s.LinkStatus == FT_OK ? handle : nullptr;
    return s.LinkStatus == FT_OK;
}

const AdapterKindInfo* FindAttachedAdapter(Context& c) {
    // The first description that opens wins, in kAdapterKinds order.
    for (const auto& info : kAdapterKinds) {
        if (OpenByDescription(c, info.description)) return &info;
    }
    return nullptr;
}

// The tested configuration calls; false at the first non-zero status.
bool Configure(Context& c, const AdapterKindInfo& info) {
    auto& s = c.state;
    auto& d = c.driver;
    const FtHandle h = s.AdapterHandle;
    auto ok = [&](FtStatus status) {
        s.LinkStatus = status;
        return status == FT_OK;
    };
    // Only kinds with firstPinStep set pin 2 high before the other settings.
    if (info.firstPinStep && !ok(d.FT_SetBitMode(h, kPin2High, FT_BITMODE_CBUS_BITBANG))) return false;
    if (!ok(d.FT_SetBaudRate(h, info.baudRate))) return false;
    if (!ok(d.FT_SetFlowControl(h, info.flowControl, 0, 0))) return false;
    if (!ok(d.FT_SetLatencyTimer(h, kLatencyMs))) return false;
    // Its status is recorded but never tested; the next ok() call overwrites it.
    s.LinkStatus = d.FT_SetUSBParameters(h, kUsbInTransferSize, 0);  // not tested
    if (!ok(d.FT_SetDataCharacteristics(h, 8, 0, 0))) return false;
    if (!ok(d.FT_SetChars(h, 0, 0, 0, 0))) return false;
    if (!ok(d.FT_SetTimeouts(h, kStartupReadTimeoutMs, 0))) return false;
    // Whatever the device sent while the adapter came up is read and dropped.
    s.ReceiveLength = 10;
    ReceiveFrame(c);
    // Pin 2 goes low only after the startup drain, and the normal read timeout replaces the
    // startup one.
    if (!ok(d.FT_SetBitMode(h, kPin2Low, FT_BITMODE_CBUS_BITBANG))) return false;
    if (!ok(d.FT_SetTimeouts(h, kReadTimeoutMs, 0))) return false;
    s.ReceiveLength = 20;
    // The second drain's result is ignored as well; configuration succeeds once every tested call
    // has passed.
    ReceiveFrame(c);
    return true;
}

const AdapterKindInfo* KindInfo(std::string_view description) {
    const auto* info = std::find_if(kAdapterKinds.begin(), kAdapterKinds.end(),
                                    [&](const AdapterKindInfo& k) { return k.description == description; });
    return info == kAdapterKinds.end() ? nullptr : info;
}

// Opens by serial number and learns the adapter's kind from its description.
const AdapterKindInfo* OpenSerial(Context& c, const std::string& serial) {
    auto& s = c.state;
    FtHandle handle = nullptr;
    s.LinkStatus = c.driver.FT_OpenEx(serial.c_str(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    if (s.LinkStatus != FT_OK) return nullptr;
    std::string description;
    std::string foundSerial;
    s.LinkStatus = c.driver.FT_GetDeviceInfo(handle, description, foundSerial);
    // The adapter is accepted only when its description matches a known kind.
    const AdapterKindInfo* info = s.LinkStatus == FT_OK ? KindInfo(description) : nullptr;
    if (info != nullptr) {
        s.AdapterHandle = handle;
        return info;
    }
    // Not one of ours, or it cannot say what it is: it is closed untouched.
    c.driver.FT_Close(handle);
    // An unknown description is turned into FT_INVALID_PARAMETER so the caller sees a failure; a
    // failing status from FT_GetDeviceInfo is kept as it is.
    if (s.LinkStatus == FT_OK) s.LinkStatus = FT_INVALID_PARAMETER;
    return nullptr;
}

// Configures the adapter just opened; on failure it is closed with the failing status kept.
void ConfigureOpened(Context& c, const AdapterKindInfo* info) {
    auto& s = c.state;
    // No adapter was found: the handle and kind are cleared, and LinkStatus keeps the last open
    // attempt's status.
    if (info == nullptr) {
        s.AdapterHandle = nullptr;
        s.AdapterKind = kNoAdapter;
        return;
    }
    s.AdapterKind = info->kind;
    if (!Configure(c, *info)) {
        // CloseAdapter overwrites LinkStatus with its bit-mode status, so the configuration
        // failure is saved here and restored afterwards.
        const std::uint32_t failed = s.LinkStatus;
        CloseAdapter(c);
        // CloseAdapter does not clear the handle itself.
        s.AdapterHandle = nullptr;
        s.LinkStatus = failed;
        return;
    }
    s.LinkStatus = FT_OK;
}

}  // namespace

void OpenAdapter(Context& c) { ConfigureOpened(c, FindAttachedAdapter(c)); }

void OpenAdapterBySerial(Context& c, const std::string& serial) { ConfigureOpened(c, OpenSerial(c, serial)); }

AdapterKindCode AdapterKindOf(std::string_view description) {
    const AdapterKindInfo* info = KindInfo(description);
    return info == nullptr ? kNoAdapter : info->kind;
}

void CloseAdapter(Context& c) {
    auto& s = c.state;
    if (s.AdapterHandle == nullptr) return;
    // Sets pin 2 high before closing; the status of FT_Close is not recorded.
    s.LinkStatus = c.driver.FT_SetBitMode(s.AdapterHandle, kPin2High, FT_BITMODE_CBUS_BITBANG);
    c.driver.FT_Close(s.AdapterHandle);
}

void SendFrame(Context& c) {
    auto& s = c.state;
    std::uint32_t written = 0;
    // The write is clamped to the frame buffer's size.
    const std::uint32_t length = std::min<std::uint32_t>(s.SendLength, kFrameBufferSize);
    s.LinkStatus = c.driver.FT_Write(s.AdapterHandle, s.SendBuffer.data(), length, &written);
    // A failed write keeps its status: bytes left in the queue must not pass for an echo.
    if (s.AdapterKind == kSerialLink && s.LinkStatus == FT_OK) {
        // A serial link echoes what it sends, so the same length is read back here; the caller's
        // next receive then gets the reply and not the echo.
        s.ReceiveLength = length;
        ReceiveFrame(c);
    }
}

void ReceiveFrame(Context& c) {
    auto& s = c.state;
    // The buffer is cleared before any read, so a failed receive leaves blanks and not stale data.
    s.ReceiveBuffer.fill(kBlank);
    // A request larger than the buffer is refused without reading.
    if (s.ReceiveLength > kFrameBufferSize) {
        s.LinkStatus = kShortReceive;
        return;
    }
    std::uint32_t received = 0;
    while (true) {
        const std::uint32_t wanted = s.ReceiveLength - received;
        std::uint32_t returned = 0;
        s.LinkStatus = c.driver.FT_Read(s.AdapterHandle, s.ReceiveBuffer.data() + received, wanted, &returned);
        // FT_IO_ERROR does not end the loop; any other error ends it as a short receive.
        if (s.LinkStatus != FT_OK && s.LinkStatus != FT_IO_ERROR) {
            s.LinkStatus = kShortReceive;
            return;
        }
        // Zero bytes returned ends the loop as a short receive, so a silent device cannot keep it
        // spinning.
        if (returned == 0) {
            s.LinkStatus = kShortReceive;
            return;
        }
        // The min guards against a driver that reports more bytes than were asked for. For
        // example, with ReceiveLength 20, reads of 12 and then 8 finish, and LinkStatus keeps the
        // last read's status.
        received += std::min(returned, wanted);
        if (received == s.ReceiveLength) return;
    }
}

// Succeeds only when the send (and its echo, on a serial link) and a receive of exactly
// replyLength bytes both end with FT_OK.
bool ExchangeFrame(Context& c, std::uint32_t replyLength) {
    SendFrame(c);
    if (c.state.LinkStatus != FT_OK) return false;
    c.state.ReceiveLength = replyLength;
    ReceiveFrame(c);
    return c.state.LinkStatus == FT_OK;
}

void PurgeAdapter(Context& c) {
    // Both the receive and the transmit queues are purged; the result is left in LinkStatus.
    c.state.LinkStatus = c.driver.FT_Purge(c.state.AdapterHandle, FT_PURGE_RX | FT_PURGE_TX);
}

}  // namespace vt
