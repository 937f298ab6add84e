#pragma once
// Which adapter a device command opens: the one attached, found as the window finds
// it, or with --adapter the one with that USB serial number. Several attached without
// --adapter are refused; the backend's list, not an open, tells what is attached.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/Outcome.h"
#include "run/Reporter.h"
#include "core/Context.h"
#include "link/VDPModule.h"

namespace vt::cli {

// Opens and configures the adapter. On failure nothing is open and the outcome says
// why: exit 3 (after the no-adapter message where the window would show it when none
// is attached), or exit 2 when several are attached and none was named. `command`
// names the command in the line that shows how to choose.
Outcome OpenChosenAdapter(Context& c, const std::optional<std::string>& serial, std::string_view command,
                          Reporter& reporter);

// The adapters a station names (--adapter, in order), checked by the same rules as a
// device command's before any is opened: each named once and not empty, attached, and
// neither in use nor forbidden. A backend that can only list by opening is not asked,
// as for a device command: the open tells. The outcome of a refused choice.
std::optional<Outcome> RefuseNamedAdapters(AdapterDriver& driver, const std::vector<std::string>& serials);
// The one adapter a station without --adapter or --all works with, by the device
// commands' rules (none, several, in use or forbidden are refused before any is
// opened); a backend that can only list by opening cannot tell, and is refused too.
// The outcome of a refused choice, or the adapter's serial.
std::optional<Outcome> ChooseTheOnlyAdapter(AdapterDriver& driver, std::string& serial);
// Under --all: the backend must list adapters without opening them, or the station
// would take an adapter from a program about to use it.
std::optional<Outcome> RefuseUnlistable(AdapterDriver& driver);

// The adapters of the three kinds the backend lists, in its order (other bridges left
// out); the backend opens none of them for it unless it can only list by opening.
std::vector<AdapterListing> AttachedAdapters(AdapterDriver& driver);
// "EMU1 (device programmer), EMU2 (serial link, in use)", or "none"; serials escaped.
std::string NamedList(const std::vector<AdapterListing>& listings);

// The open adapter as the user can find it again: kind, description, serial, backend.
AdapterIdentity DescribeOpenAdapter(Context& c);

// "device programmer", "telemetry station", "serial link"; "none" for any other code.
std::string_view AdapterKindName(AdapterKindCode kind);
// How an adapter's access is said: in a list of adapters ("in use"), to programs
// ("inUse", as in the JSON), and as the state of an attached one ("in use by another
// program"; empty when it is free).
struct AccessWords {
    AdapterAccess access;
    std::string_view name, key, state;
};
const AccessWords& WordsFor(AdapterAccess access);

}  // namespace vt::cli
