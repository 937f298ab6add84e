#include "drivers/LibftdiDriver.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "drivers/AdapterNotes.h"
#include "link/VDPModule.h"

namespace vt {

struct LibftdiDriver::Port {
    std::unique_ptr<FtdiContext> ctx;
    std::uint32_t readTimeoutMs = 0;
    std::uint32_t writeTimeoutMs = 0;
    std::uint8_t bitMode = 0;
    UsbDeviceStrings strings;  // as read when it was opened
};

struct LibftdiDriver::FoundDevice {
    UsbDeviceToken token = nullptr;
    int stringsResult = 0;  // 0 when the strings came from the device itself
    std::string stringsError;
    UsbDeviceStrings strings;
};

namespace {

// libftdi's numbering of word lengths (enum ftdi_bits_type).
constexpr int kBits7 = 7;
constexpr int kBits8 = 8;
// The vendor's stop-bit values: 0 one stop bit, 2 two.
constexpr std::uint8_t kStopBits1 = 0;
constexpr std::uint8_t kStopBits2 = 2;
constexpr int kLibftdiStopBit1 = 0;
constexpr int kLibftdiStopBit2 = 2;
constexpr std::uint8_t kLastParity = 4;  // none, odd, even, mark, space: same numbers in both
constexpr std::uint16_t kFlowDtrDsr = 0x0200;
constexpr std::uint16_t kFlowXonXoff = 0x0400;

bool IsAdapterDescription(std::string_view product) {
    return std::any_of(kAdapterKinds.begin(), kAdapterKinds.end(),
                       [&](const AdapterKindInfo& info) { return info.description == product; });
}

// The vendor takes transfer sizes in multiples of 64 bytes up to 64 KiB.
bool ValidTransferSize(std::uint32_t size) { return size >= 64 && size <= 65536 && size % 64 == 0; }

// Result of the control requests that fail with -1 on a failed transfer and -2 on a
// context without a device (bit mode, flow control, line properties, characters).
FtStatus ControlStatus(int result) {
    if (result == 0) return FT_OK;
    return result == -2 ? FT_INVALID_HANDLE : FT_IO_ERROR;
}

}  // namespace

LibftdiDriver::LibftdiDriver(std::unique_ptr<LibftdiApi> api) : api_(std::move(api)) {}

LibftdiDriver::~LibftdiDriver() {
    for (auto& port : ports_) port->ctx->Close();
}

LibftdiDriver::Port* LibftdiDriver::Find(FtHandle h) const {
    for (const auto& port : ports_) {
        if (port.get() == h) return port.get();
    }
    return nullptr;
}

FtStatus LibftdiDriver::Scan(FtdiContext& ctx, std::vector<FoundDevice>& found) {
    std::vector<UsbDeviceToken> tokens;
    for (const std::uint16_t product : kProductIds) {
        const int result = ctx.FindAll(kVendorId, product, tokens);
        if (result == -3) return FT_INSUFFICIENT_RESOURCES;  // out of memory
        if (result < 0) return FT_IO_ERROR;                  // libusb could not list the bus
    }
    if (tokens.empty()) return FT_OK;
    // Reading the strings opens the device for a moment; on the context that will
    // open it for good, a device left open by a failed read would be taken for it.
    const auto reader = api_->NewContext();
    if (!reader) return FT_INSUFFICIENT_RESOURCES;
    for (const UsbDeviceToken token : tokens) {
        FoundDevice device;
        device.token = token;
        device.stringsResult = reader->GetStrings(token, device.strings);
        if (device.stringsResult != 0) device.stringsError = reader->ErrorString();
        reader->Close();
        found.push_back(std::move(device));
    }
    return FT_OK;
}

FtStatus LibftdiDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    if (arg == nullptr || handle == nullptr) return FT_INVALID_PARAMETER;
    *handle = nullptr;
    if (flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_SERIAL_NUMBER) return FT_NOT_SUPPORTED;
    try {
        auto ctx = api_->NewContext();
        if (!ctx) return FT_INSUFFICIENT_RESOURCES;
        std::vector<FoundDevice> devices;
        if (const FtStatus status = Scan(*ctx, devices); status != FT_OK) return status;

        const std::string_view wanted(arg);
        bool matchedButClosed = false;
        for (const auto& device : devices) {
            const std::string& name = flags == FT_OPEN_BY_SERIAL_NUMBER ? device.strings.serial : device.strings.product;
            if (name != wanted) continue;
            // Known only from the system's record: this user cannot open it.
            if (device.stringsResult != 0 || ctx->OpenDevice(device.token) != 0) {
                ctx->Close();
                matchedButClosed = true;
                continue;
            }
            ctx->SetUsbWriteTimeout(kTransferTimeoutMs);
            auto port = std::make_unique<Port>();
            port->ctx = std::move(ctx);
            port->strings = device.strings;
            *handle = port.get();
            ports_.push_back(std::move(port));
            return FT_OK;
        }
        return matchedButClosed ? FT_DEVICE_NOT_OPENED : FT_DEVICE_NOT_FOUND;
    } catch (const std::bad_alloc&) {
        return FT_INSUFFICIENT_RESOURCES;
    }
}

FtStatus LibftdiDriver::FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept {
    description.clear();
    serial.clear();
    const Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    try {
        description = port->strings.product;
        serial = port->strings.serial;
    } catch (const std::bad_alloc&) {
        return FT_INSUFFICIENT_RESOURCES;
    }
    return FT_OK;
}

FtStatus LibftdiDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    const FtStatus status = ControlStatus(port->ctx->SetBitmode(mask, mode));
    if (status == FT_OK) port->bitMode = mode;
    return status;
}

FtStatus LibftdiDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if (baud == 0 || baud > INT_MAX / 4) return FT_INVALID_BAUD_RATE;
    // CBUS bit-bang leaves the UART's clock alone, but libftdi multiplies the rate by
    // 4 whenever any bit mode is on; hide the flag from it for this one call.
    FtdiContext& ctx = *port->ctx;
    const bool hideBitbang = port->bitMode == FT_BITMODE_CBUS_BITBANG && ctx.BitbangEnabled();
    if (hideBitbang) ctx.SetBitbangEnabled(false);
    const int result = ctx.SetBaudrate(static_cast<int>(baud));
    if (hideBitbang) ctx.SetBitbangEnabled(true);
    switch (result) {
        case 0: return FT_OK;
        case -1: return FT_INVALID_BAUD_RATE;  // not reachable within 5 %
        case -3: return FT_INVALID_HANDLE;
        default: return FT_IO_ERROR;
    }
}

FtStatus LibftdiDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                          std::uint8_t xoff) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    // The vendor's flow values are libftdi's SIO_*_HS values.
    switch (flow) {
        case FT_FLOW_NONE:
        case FT_FLOW_RTS_CTS:
        case kFlowDtrDsr: return ControlStatus(port->ctx->SetFlowControl(flow));
        case kFlowXonXoff: return ControlStatus(port->ctx->SetFlowControlXonXoff(xon, xoff));
        default: return FT_INVALID_PARAMETER;
    }
}

FtStatus LibftdiDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    switch (port->ctx->SetLatencyTimer(ms)) {
        case 0: return FT_OK;
        case -1: return FT_INVALID_PARAMETER;  // 0 ms
        case -3: return FT_INVALID_HANDLE;
        default: return FT_IO_ERROR;
    }
}

FtStatus LibftdiDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if (!ValidTransferSize(inSize) || (outSize != 0 && !ValidTransferSize(outSize))) return FT_INVALID_PARAMETER;
    // -1 from either is a failed allocation of the library's buffer.
    if (port->ctx->SetReadChunkSize(inSize) != 0) return FT_INSUFFICIENT_RESOURCES;
    if (outSize != 0 && port->ctx->SetWriteChunkSize(outSize) != 0) return FT_INSUFFICIENT_RESOURCES;
    return FT_OK;
}

FtStatus LibftdiDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                  std::uint8_t parity) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if ((wordLength != kBits7 && wordLength != kBits8) || (stopBits != kStopBits1 && stopBits != kStopBits2) ||
        parity > kLastParity) {
        return FT_INVALID_PARAMETER;
    }
    const int libftdiStop = stopBits == kStopBits1 ? kLibftdiStopBit1 : kLibftdiStopBit2;
    return ControlStatus(port->ctx->SetLineProperty(wordLength, libftdiStop, parity));
}

FtStatus LibftdiDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                    std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if (const FtStatus s = ControlStatus(port->ctx->SetEventChar(eventChar, eventEnabled != 0)); s != FT_OK) {
        return s;
    }
    return ControlStatus(port->ctx->SetErrorChar(errorChar, errorEnabled != 0));
}

FtStatus LibftdiDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    port->readTimeoutMs = readMs;
    port->writeTimeoutMs = writeMs;
    return FT_OK;
}

FtStatus LibftdiDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                                 std::uint32_t* written) noexcept {
    if (written != nullptr) *written = 0;
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if (written == nullptr || (buffer == nullptr && count != 0) || count > INT_MAX) return FT_INVALID_PARAMETER;
    const int timeout = port->writeTimeoutMs == 0 ? kTransferTimeoutMs
                                                  : static_cast<int>(std::min<std::uint32_t>(port->writeTimeoutMs, INT_MAX));
    port->ctx->SetUsbWriteTimeout(timeout);
    const int result = port->ctx->WriteData(buffer, static_cast<int>(count));
    // The control requests keep their own bound.
    port->ctx->SetUsbWriteTimeout(kTransferTimeoutMs);
    if (result == kFtdiDeviceUnavailable) return FT_INVALID_HANDLE;
    // libftdi reports a timed-out or failed transfer without the count it moved.
    if (result < 0) return FT_IO_ERROR;
    *written = static_cast<std::uint32_t>(result);
    return FT_OK;
}

FtStatus LibftdiDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                                std::uint32_t* returned) noexcept {
    using std::chrono::milliseconds;
    if (returned != nullptr) *returned = 0;
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    if (returned == nullptr || (buffer == nullptr && count != 0) || count > INT_MAX) return FT_INVALID_PARAMETER;
    if (count == 0) return FT_OK;

    FtdiContext& ctx = *port->ctx;
    const auto deadline = api_->Now() + milliseconds(port->readTimeoutMs);
    std::uint32_t got = 0;
    FtStatus status = FT_OK;
    while (true) {
        // Each read is a blocking USB transfer that ends when data (or, on a real chip,
        // its status packet after one latency period) arrives, or at the time left.
        int usbTimeout = kSingleReadTimeoutMs;
        if (port->readTimeoutMs != 0) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - api_->Now()).count();
            usbTimeout = static_cast<int>(std::clamp<std::int64_t>(left, 1, INT_MAX));
        }
        ctx.SetUsbReadTimeout(usbTimeout);
        // Never more than one transfer per call: libftdi keeps starting transfers until
        // it has the bytes asked for, and when one of them fails (a chip that stays
        // silent instead of sending its status bytes times out) the bytes it already
        // copied are lost with the error. So ask for what it holds, or for one byte,
        // which one transfer brings (with whatever else arrived, kept in its buffer).
        const std::uint32_t missing = count - got;
        const std::uint32_t buffered = ctx.BufferedBytes();
        const std::uint32_t ask = buffered == 0 ? 1 : std::min(missing, buffered);
        const int result = ctx.ReadData(buffer + got, static_cast<int>(ask));
        if (result > 0) {
            got += static_cast<std::uint32_t>(result);
        } else if (result == kFtdiDeviceUnavailable) {
            status = FT_INVALID_HANDLE;
            break;
        } else if (result < 0 && result != kUsbErrorTimeout) {
            status = FT_IO_ERROR;  // no device, pipe or I/O error: the bridge is gone
            break;
        }
        if (got == count) break;
        // Bytes that have arrived are returned even when the time is up.
        if (ctx.BufferedBytes() > 0) continue;
        if (port->readTimeoutMs == 0 || api_->Now() >= deadline) break;
    }
    *returned = got;
    return status;
}

FtStatus LibftdiDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    Port* port = Find(h);
    if (port == nullptr) return FT_INVALID_HANDLE;
    FtdiContext& ctx = *port->ctx;
    switch (mask) {
        case 0: return FT_OK;
        case FT_PURGE_RX: return ControlStatus(ctx.FlushReceive());
        case FT_PURGE_TX: return ControlStatus(ctx.FlushTransmit());
        case FT_PURGE_RX | FT_PURGE_TX: {
            const int result = ctx.FlushBoth();
            if (result == 0) return FT_OK;
            return result == -3 ? FT_INVALID_HANDLE : FT_IO_ERROR;
        }
        default: return FT_INVALID_PARAMETER;
    }
}

FtStatus LibftdiDriver::FT_Close(FtHandle h) noexcept {
    const auto it = std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) { return p.get() == h; });
    if (it == ports_.end()) return FT_INVALID_HANDLE;
    // -1: the interface could not be released (the bridge has gone); the handle is
    // closed and the context freed all the same.
    const int result = (*it)->ctx->Close();
    ports_.erase(it);
    return result == 0 ? FT_OK : FT_IO_ERROR;
}

std::vector<AdapterListing> LibftdiDriver::ListAdapters() {
    std::vector<AdapterListing> listings;
    const auto ctx = api_->NewContext();
    if (!ctx) return listings;
    std::vector<FoundDevice> devices;
    if (Scan(*ctx, devices) != FT_OK) return listings;
    for (const auto& device : devices) listings.push_back(ListOne(device));
    return listings;
}

AdapterListing LibftdiDriver::ListOne(const FoundDevice& device) {
    AdapterListing listing;
    listing.description = device.strings.product;
    listing.serial = device.strings.serial;
    // What the system's record tells is all there is to know: opening the bridge to
    // look at it would take it from a program that is about to use it.
    if (device.strings.permissionDenied) {
        listing.access = AdapterAccess::NoPermission;
        listing.warnings.push_back(PermissionNote());
    } else if (device.strings.claimed) {
        listing.access = AdapterAccess::InUse;
        listing.warnings.push_back(BusyNote());
    } else if (device.stringsResult != 0 &&
               (IsAdapterDescription(device.strings.product) || device.strings.product.empty())) {
        listing.access = AdapterAccess::Blocked;
        listing.warnings.push_back("its strings could not be read (" + device.stringsError + ")");
    }
    if (listing.access != AdapterAccess::Free) listing.openStatus = FT_DEVICE_NOT_OPENED;
    return listing;
}

}  // namespace vt
