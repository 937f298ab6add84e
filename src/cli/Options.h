#pragma once
// The command line: one subcommand and the options around it, in any order.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/DriverChoice.h"

namespace vt::cli {

enum class Command { None, Identify, Flash, Read, Verify, List, Images, Station, Report, Help };

// How a firmware file given with --image is read.
enum class ImageFormatChoice { BySize, Stored, Dump };

struct Options {
    Command command = Command::None;
    DriverChoice driver;
    std::optional<std::string> adapterSerial;  // --adapter: the adapter with this USB serial
    std::vector<std::string> stationSerials;   // station: every --adapter, in order
    std::optional<std::string> imagePath;      // --image: flash or verify this file; "-" is standard input
    ImageFormatChoice imageFormat = ImageFormatChoice::BySize;
    std::string readPath;                      // read FILE; "-" is standard output
    bool allAdapters = false;                  // station --all
    std::optional<long> count;                 // station --count N
    std::optional<std::string> logPath;        // --log: append one record per run (station: per unit) to this file
    std::vector<std::string> reportLogs;       // report LOG...; "-" is standard input
    std::optional<std::string> since, until;   // report --since/--until TIME, as typed
    std::optional<std::string> htmlPath;       // report --html FILE
    bool local = false;                        // report --local: hours and days in local time
    bool yes = false;      // flash without asking
    bool force = false;    // take the --image file without checking that it belongs to the device
    bool json = false;     // one JSON object per event on stdout
    bool verbose = false;  // every driver call on stderr
    bool quiet = false;    // no progress, only messages and the result
    bool help = false;     // --help: the usage of `command`, or of all
    Command helpCommand = Command::None;  // help COMMAND
    bool version = false;
};

// Fills `options` from the arguments after the program name. False and a one-line
// `error` for an unknown option or subcommand, a missing value, a second subcommand,
// an option given twice, or an option the command does not take. Short flags bundle
// (-yq); `--` ends the options. What the user typed is echoed with ShownText.
bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& error);

// The adapter a device command uses when --adapter is not given: `value` is
// VANTORELLE_ADAPTER from the environment (null or empty: none).
void ApplyAdapterFromEnvironment(Options& options, const char* value);

// The command's name as typed: "flash", ...; "none" for Command::None.
std::string_view CommandName(Command command);

// The --help text: every command and option.
std::string UsageText();
// The usage of one command (`vantorelle-cli COMMAND --help`, `vantorelle-cli help COMMAND`);
// UsageText() for Command::None.
std::string CommandUsageText(Command command);

}  // namespace vt::cli
