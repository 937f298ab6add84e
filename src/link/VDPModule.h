#pragma once
// The adapter link: finding, configuring and closing the adapter, and moving one
// request frame and one reply frame of known length. Results go to LinkStatus.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Context.h"

namespace vt {

// Adapter kinds, in the order they are searched.
enum AdapterKindCode : std::uint8_t { kNoAdapter = 0, kDeviceProgrammer = 1, kTelemetryStation = 2, kSerialLink = 3 };

struct AdapterKindInfo {
    AdapterKindCode kind;
    std::string_view description;  // exact USB product string
    std::uint32_t baudRate;
    std::uint16_t flowControl;
    bool firstPinStep;  // drives CBUS pin 2 high before the baud rate is set
};

constexpr std::array<AdapterKindInfo, 3> kAdapterKinds{{
    {kDeviceProgrammer, "Vantorelle Device Programmer", 111111, FT_FLOW_RTS_CTS, true},
    {kTelemetryStation, "Vantorelle Telemetry Station", 111111, FT_FLOW_RTS_CTS, true},
    {kSerialLink, "Vantorelle Serial Link", 125000, FT_FLOW_NONE, false},
}};

// CBUS bit-bang masks: pin 2 an output, driven high or low; pins 0, 1 and 3 inputs.
constexpr std::uint8_t kPin2High = 0x44;
constexpr std::uint8_t kPin2Low = 0x40;

constexpr std::uint32_t kStartupReadTimeoutMs = 100;
constexpr std::uint32_t kReadTimeoutMs = 250;
constexpr std::uint32_t kLatencyMs = 2;
constexpr std::uint32_t kUsbInTransferSize = 1024;
// The link's own code for a receive that ended short.
constexpr std::uint32_t kShortReceive = 8;
constexpr std::uint8_t kBlank = 0x20;

// Searches the three adapters in order, opens the first found and configures it.
// LinkStatus 0 when an adapter is open and configured; otherwise the failing call's
// status, with nothing left open. Takes at least the two start-up read time-outs.
void OpenAdapter(Context& c);
// Opens the adapter with USB serial number `serial`, whatever its kind, and configures
// it as OpenAdapter configures that kind, which its USB description gives. LinkStatus
// 0 when it is open and configured; FT_DEVICE_NOT_FOUND when no adapter has that
// serial, FT_INVALID_PARAMETER when the one that has it is not one of the three
// kinds (it is closed again); otherwise the failing call's status, nothing left open.
void OpenAdapterBySerial(Context& c, const std::string& serial);
// The kind whose USB description is `description`; kNoAdapter for any other.
AdapterKindCode AdapterKindOf(std::string_view description);
// Drives CBUS pin 2 high again and closes the adapter; does nothing without one.
void CloseAdapter(Context& c);
// Writes SendLength bytes of SendBuffer. On the serial link it also reads back the
// echo of the request into ReceiveBuffer (and sets ReceiveLength to SendLength).
void SendFrame(Context& c);
// Collects exactly ReceiveLength bytes into a blanked ReceiveBuffer over as many
// reads as they take; LinkStatus 8 when a read brings nothing or fails.
void ReceiveFrame(Context& c);

// One exchange in the order every caller follows: send, then receive `replyLength`
// bytes. True when both ended with LinkStatus 0.
bool ExchangeFrame(Context& c, std::uint32_t replyLength);
// Empties both adapter queues; the status goes to LinkStatus.
void PurgeAdapter(Context& c);

}  // namespace vt
