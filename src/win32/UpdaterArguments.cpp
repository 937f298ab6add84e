/*
 * Parses the window program's options into UpdaterArguments one at a time, stopping at the first
 * bad one, and builds the usage text that lists them.
 */
#include "win32/UpdaterArguments.h"

namespace vt::win32 {

bool ParseUpdaterArguments(const std::vector<std::string>& arguments, UpdaterArguments& parsed, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (a == "--emulate") {
            // A bare --emulate sets an engaged but empty spec, unlike the default nullopt.
            parsed.driver.emulateSpec = std::string();
        } else if (a.starts_with("--emulate=")) {
            // substr(10) skips the ten characters of "--emulate=", so "--emulate=type=1" gives
            // "type=1".
            parsed.driver.emulateSpec = a.substr(10);
        } else if (a == "--driver") {
            // The value must be a separate argument, so a trailing --driver fails instead of
            // reading past the end.
            if (i + 1 == arguments.size()) {
                error = "--driver needs a name (auto, d2xx or emulator)";
                return false;
            }
            // ++i consumes the value so it is not parsed as an option; the name itself is not
            // validated here.
            parsed.driver.name = arguments[++i];
        } else if (a.starts_with("--driver=")) {
            parsed.driver.name = a.substr(9);
        } else {
            error = "unknown option '" + a + "' (try --help)";
            return false;
        }
    }
    return true;
}

std::string UpdaterUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "Identifies a device through the attached adapter and rewrites its firmware.\n"
           "\n"
           "Options:\n"
           "  --emulate[=SPEC]  run on the emulated adapter and device; SPEC is the emulator's\n"
           "                    set-up text, e.g. type=1,adapter=serial (the link runs at\n"
           "                    real-time speed unless SPEC says speed=instant)\n"
           "  --driver NAME     adapter driver: auto (default), d2xx or emulator\n"
           "  --help            show this text\n"
           "  --version         show the version\n";
}

}  // namespace vt::win32
