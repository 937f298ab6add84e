#pragma once
// The command line: one subcommand and the options around it, in any order.

#include <span>
#include <string>
#include <string_view>

#include "drivers/DriverChoice.h"

namespace vt::cli {

enum class Command { None, Identify, Flash, List, Images };

struct Options {
    Command command = Command::None;
    DriverChoice driver;
    bool yes = false;      // flash without asking
    bool json = false;     // one JSON object per event on stdout
    bool help = false;
    bool version = false;
};

// Fills `options` from the arguments after the program name. False and a one-line
// `error` for an unknown option or subcommand, a missing value or a second subcommand.
bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& error);

// The --help text.
std::string UsageText();

}  // namespace vt::cli
