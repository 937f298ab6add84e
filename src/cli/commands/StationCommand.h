#pragma once
// `vantorelle-cli station`: the options turned into a station run, with its display,
// its log and a driver per adapter.

#include "options/Options.h"

namespace vt::cli {

int RunStationCommand(const Options& options);

}  // namespace vt::cli
