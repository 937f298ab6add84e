#pragma once
// Which adapter a device command opens: the first of the three kinds found, as the
// window does, or with --adapter the one with that USB serial number.

#include <optional>
#include <string>
#include <string_view>

#include "cli/Outcome.h"
#include "cli/Reporter.h"
#include "core/Context.h"
#include "link/VDPModule.h"

namespace vt::cli {

// Opens and configures the adapter. On failure nothing is open and the outcome says
// why (exit 3), after the no-adapter message where the window would show it.
Outcome OpenChosenAdapter(Context& c, const std::optional<std::string>& serial, Reporter& reporter);

// The open adapter as the user can find it again: kind, description, serial, backend.
AdapterIdentity DescribeOpenAdapter(Context& c);

// "device programmer", "telemetry station", "serial link"; "none" for any other code.
std::string_view AdapterKindName(AdapterKindCode kind);

}  // namespace vt::cli
