/*
 * Parses the updater's command line into UpdaterOptions and builds its usage and version texts.
 * Parsing stops at the first bad argument, leaving any options already set as they are.
 */
#include "window/UpdaterOptions.h"

#include "core/Version.h"

namespace vt::window {

bool ParseUpdaterOptions(const QStringList& arguments, UpdaterOptions& options, std::string& error) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--version")) {
            options.version = true;
        } else if (a == QLatin1String("--emulate")) {
            // A bare --emulate engages the optional with an empty text; with several emulate
            // options, the last one wins.
            options.driver.emulateSpec = std::string();
        } else if (a.startsWith(QLatin1String("--emulate="))) {
            // mid(10) skips the ten characters of "--emulate=", so --emulate=type=1 leaves
            // "type=1".
            options.driver.emulateSpec = a.mid(10).toStdString();
        } else if (a == QLatin1String("--driver")) {
            // The name is the next argument, consumed by ++i; when --driver comes last there is
            // none, and parsing fails.
            if (i + 1 == arguments.size()) {
                error = "--driver needs a name (auto, libftdi, d2xx or emulator)";
                return false;
            }
            options.driver.name = arguments[++i].toStdString();
        } else if (a.startsWith(QLatin1String("--driver="))) {
            // mid(9) drops "--driver="; an empty name after the sign is taken as given.
            options.driver.name = a.mid(9).toStdString();
        } else {
            error = "unknown option '" + a.toStdString() + "' (try --help)";
            return false;
        }
    }
    return true;
}

std::string UpdaterUsageLine(const std::string& program) { return "Usage: " + program + " [options]\n"; }

std::string UpdaterUsage(const std::string& program) {
    return UpdaterUsageLine(program) +
           "Identifies a device through the attached adapter and rewrites its firmware.\n"
           "\n"
           "Options:\n"
           "  --emulate[=SPEC]  run on the emulated adapter and device; SPEC is the emulator's\n"
           "                    set-up text, e.g. type=1,adapter=serial (the link runs at\n"
           "                    real-time speed unless SPEC says speed=instant)\n"
           "  --driver NAME     adapter driver: auto (default), libftdi, d2xx or emulator\n"
           "  --help            show this text\n"
           "  --version         show the version\n";
}

// With major 1 and minor 2 and program "updater", this gives "updater 1.2" and a newline.
std::string UpdaterVersionLine(const std::string& program) {
    return program + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n";
}

}  // namespace vt::window
