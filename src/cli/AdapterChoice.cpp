/*
 * Opens the adapter the command line asks for and turns a failure into an Outcome with an exit
 * code, a message and a hint. With a serial, OpenAdapterBySerial is used and the LinkStatus it
 * leaves picks the explanation, which lists the attached adapters when the serial is not found.
 * Without a serial, OpenAdapter is used and a failure shows the no-adapter message through the
 * reporter. DescribeOpenAdapter then reports the open adapter's kind, description, serial,
 * backend, and whether it is emulated.
 */
#include "cli/AdapterChoice.h"

#include <algorithm>

#include "cli/NoAdapterMessage.h"

namespace vt::cli {
namespace {

// "EMU1 (device programmer), EMU2 (serial link)", or "none".
std::string AttachedSerials(AdapterDriver& driver) {
    std::string text;
    for (const auto& listing : driver.ListAdapters()) {
        const AdapterKindCode kind = AdapterKindOf(listing.description);
        // Listings whose description maps to no adapter kind are left out of the text.
        if (kind == kNoAdapter) continue;
        if (!text.empty()) text += ", ";
        text += (listing.serial.empty() ? "(no serial)" : listing.serial) + " (" + std::string(AdapterKindName(kind)) + ")";
    }
    // When nothing is listed, "none" keeps the message a complete sentence.
    return text.empty() ? "none" : text;
}

Outcome SerialFailure(Context& c, const std::string& serial) {
    const std::string quoted = "\"" + serial + "\"";
    // Every case exits with kExitNoAdapter; only the text and the hint differ.
    switch (c.state.LinkStatus) {
    case FT_DEVICE_NOT_FOUND:
        return {kExitNoAdapter,
                "no adapter with serial " + quoted + " is attached; attached: " + AttachedSerials(c.driver),
                Hint::NoAdapter};
    case FT_DEVICE_NOT_OPENED:
        return {kExitNoAdapter, "the adapter with serial " + quoted + " is attached but cannot be opened",
                Hint::Permission};
    case FT_INVALID_PARAMETER:
        return {kExitNoAdapter,
                "the device with serial " + quoted + " is not a Device Programmer, Telemetry Station or Serial Link",
                Hint::NoAdapter};
    case FT_NOT_SUPPORTED:
        // This backend's device-information calls are unsupported, so the message names the
        // backend and points to libftdi.
        return {kExitNoAdapter,
                "the " + c.driver.Name() + " backend cannot tell which kind the adapter with serial " + quoted +
                    " is (the library lacks the device-information calls); try --driver libftdi",
                Hint::NoAdapter};
    default:
        // Any other status is shown as its number, with the lost-link hint.
        return {kExitNoAdapter,
                "the adapter with serial " + quoted + " could not be opened and set up (status " +
                    std::to_string(c.state.LinkStatus) + ")",
                Hint::LostLink};
    }
}

}  // namespace

std::string_view AdapterKindName(AdapterKindCode kind) {
    switch (kind) {
    case kDeviceProgrammer:
        return "device programmer";
    case kTelemetryStation:
        return "telemetry station";
    case kSerialLink:
        return "serial link";
    case kNoAdapter:
        // kNoAdapter, and any value outside the cases, falls through to "none".
        break;
    }
    return "none";
}

Outcome OpenChosenAdapter(Context& c, const std::optional<std::string>& serial, Reporter& reporter) {
    if (serial) {
        // The detail goes into the Outcome's text; on this path the reporter shows no message.
        OpenAdapterBySerial(c, *serial);
        return c.state.LinkStatus == FT_OK ? Outcome{} : SerialFailure(c, *serial);
    }
    OpenAdapter(c);
    if (c.state.LinkStatus == FT_OK) return {};
    reporter.Message(kNoAdapterTitle, kNoAdapterText);
    // The message has already been shown, so the text stays empty. A device that is found but
    // cannot be opened gets the permission hint; every other status gets the no-adapter hint.
    return {kExitNoAdapter, "", c.state.LinkStatus == FT_DEVICE_NOT_OPENED ? Hint::Permission : Hint::NoAdapter};
}

AdapterIdentity DescribeOpenAdapter(Context& c) {
    // AdapterKind is stored as a number and cast back here. A kind missing from kAdapterKinds
    // leaves description as AdapterIdentity initialises it.
    const auto kind = static_cast<AdapterKindCode>(c.state.AdapterKind);
    AdapterIdentity identity;
    identity.kind = AdapterKindName(kind);
    const auto* info = std::find_if(kAdapterKinds.begin(), kAdapterKinds.end(),
                                    [&](const AdapterKindInfo& k) { return k.kind == kind; });
    if (info != kAdapterKinds.end()) identity.description = info->description;
    // The description returned by the backend is discarded; the one from kAdapterKinds is kept.
    std::string description;
    // A backend that cannot tell leaves the serial unknown; the kind is known anyway.
    if (c.driver.FT_GetDeviceInfo(c.state.AdapterHandle, description, identity.serial) != FT_OK) identity.serial.clear();
    identity.backend = c.driver.Name();
    identity.emulated = c.driver.IsEmulated();
    return identity;
}

}  // namespace vt::cli
