#include "form/WindowOptions.h"

#include "core/Version.h"

namespace vt::form {
namespace {

constexpr std::string_view kAdapterNeedsSerial = "--adapter needs the adapter's USB serial number";

// The value of `--name VALUE` or `--name=VALUE` at arguments[i] (moving i past a
// separate value); nullopt when arguments[i] is not that option.
std::optional<std::string> Valued(const std::vector<std::string>& arguments, std::size_t& i, std::string_view name,
                                  bool& missing) {
    const std::string& a = arguments[i];
    missing = false;
    if (a == name) {
        if (i + 1 == arguments.size()) {
            missing = true;
            return std::string();
        }
        return arguments[++i];
    }
    if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') return a.substr(name.size() + 1);
    return std::nullopt;
}

}  // namespace

bool ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options, std::string& error) {
    const std::string driverNeedsName = "--driver needs a name (auto, " + std::string(ThisWindowPlatform().driverNames) + ")";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        bool missing = false;
        if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--emulate") {
            options.driver.emulateSpec = std::string();
        } else if (a.starts_with("--emulate=")) {
            options.driver.emulateSpec = a.substr(10);
        } else if (auto name = Valued(arguments, i, "--driver", missing)) {
            if (missing) {
                error = driverNeedsName;
                return false;
            }
            options.driver.name = *name;
        } else if (auto serial = Valued(arguments, i, "--adapter", missing)) {
            if (missing || serial->empty()) {
                error = kAdapterNeedsSerial;
                return false;
            }
            options.adapterSerial = *serial;
        } else {
            error = "unknown option '" + a + "' (try --help)";
            return false;
        }
    }
    return true;
}

std::string WindowUsageLine(const std::string& program) { return "Usage: " + program + " [options]\n"; }

std::string WindowUsage(const std::string& program) {
    return WindowUsageLine(program) +
           "Identifies a device through the attached adapter and rewrites its firmware.\n"
           "\n"
           "Options:\n"
           "  --emulate[=SETUP] run on the emulated adapter and device; SETUP is the emulator's\n"
           "                    set-up text, e.g. type=1,adapter=serial (the link runs at\n"
           "                    real-time speed unless SETUP says speed=instant)\n"
           "  --driver NAME     adapter driver: auto (default), " +
           std::string(ThisWindowPlatform().driverNames) +
           "\n"
           "  --adapter SERIAL  use the attached adapter with this USB serial number\n"
           "  --help            show this text\n"
           "  --version         show the version\n";
}

std::string WindowVersionLine(const std::string& program) {
    return program + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n";
}

}  // namespace vt::form
