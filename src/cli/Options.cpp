#include "cli/Options.h"

#include <array>
#include <utility>

namespace vt::cli {
namespace {

constexpr std::array<std::pair<std::string_view, Command>, 4> kCommands{{
    {"identify", Command::Identify},
    {"flash", Command::Flash},
    {"list", Command::List},
    {"images", Command::Images},
}};

bool SetCommand(std::string_view word, Options& options, std::string& error) {
    for (const auto& [name, command] : kCommands) {
        if (word != name) continue;
        if (options.command != Command::None) {
            error = "only one command at a time (got a second one: '" + std::string(word) + "')";
            return false;
        }
        options.command = command;
        return true;
    }
    error = "unknown command '" + std::string(word) + "'";
    return false;
}

}  // namespace

bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--emulate") {
            options.driver.emulateSpec = "";
        } else if (arg.starts_with("--emulate=")) {
            options.driver.emulateSpec = std::string(arg.substr(10));
        } else if (arg == "--driver") {
            if (i + 1 == args.size() || args[i + 1].starts_with("-")) {
                error = "--driver needs a name: auto, libftdi, d2xx or emulator";
                return false;
            }
            options.driver.name = std::string(args[++i]);
        } else if (arg.starts_with("--driver=")) {
            options.driver.name = std::string(arg.substr(9));
        } else if (arg.starts_with("-")) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        } else if (!SetCommand(arg, options, error)) {
            return false;
        }
    }
    if (options.command == Command::None && !options.help && !options.version) {
        error = "no command given";
        return false;
    }
    return true;
}

std::string UsageText() {
    return R"(Usage: vantorelle-cli COMMAND [OPTIONS]

Identifies and flashes a device through the Device Programmer, Telemetry Station
or Serial Link.

Commands:
  identify        find the device and show its name and firmware versions
  flash           identify the device, then write and verify its firmware
  list            show which of the three adapters are attached
  images          show every firmware image the updater carries

Options:
  --driver NAME   adapter driver: auto (default), libftdi, d2xx or emulator
  --emulate[=SPEC]
                  use an emulated adapter and device described by SPEC
                  (e.g. device=16 or type=0x10,cpu=10,adapter=serial)
  -y, --yes       flash without asking for confirmation
  --json          print one JSON object per line for each event
  -h, --help      show this text
  --version       show the version

Exit status: 0 success, 1 failure reported (see the message on stderr),
2 usage error, 3 no adapter found, 128 + the signal number when stopped:
130 Ctrl-C, 143 SIGTERM, 129 SIGHUP.
)";
}

}  // namespace vt::cli
