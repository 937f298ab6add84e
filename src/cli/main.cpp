// vantorelle-cli: identifies and flashes a device without a window.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/DeviceCommand.h"
#include "run/ExitStatus.h"
#include "cli/commands/ImagesCommand.h"
#include "platform/Interrupt.h"
#include "cli/reporting/JsonReporter.h"
#include "cli/reporting/ProgramLine.h"
#include "cli/commands/ListCommand.h"
#include "cli/commands/StationCommand.h"
#include "platform/Terminal.h"
#include "cli/reporting/TextReporter.h"
#include "cli/ReportCommand.h"
#include "core/Version.h"
#include "options/Options.h"

using namespace vt::cli;
namespace platform = vt::platform;

namespace {

int RunCommand(const Options& options, Reporter& reporter) {
    switch (options.command) {
    case Command::Identify:
    case Command::Flash:
    case Command::Read:
    case Command::Verify: {
        Console console{std::cin, std::cerr, platform::StdinIsTerminal()};
        return RunDeviceCommand(options, reporter, console);
    }
    case Command::List:
        return RunList(options, reporter, std::cout);
    case Command::Images:
        return RunImages(options, reporter, std::cout);
    case Command::Station:
        return RunStationCommand(options);
    case Command::Report:
        return RunReportCommand(options, std::cout, std::cerr);
    case Command::None:
    case Command::Help:
        break;
    }
    return kExitUsage;
}

// A reader that went away (`| head`) cost the output, not the run: said once, and
// the exit status stays the command's own.
void NoteLostOutput() {
    if (std::cout.flush()) return;
    WriteProgramLine(std::cerr, "standard output was closed before everything was written to it; "
                                "the command ran to its end and the exit status gives its result");
}

// --json anywhere among the options, even after the word that was refused: a program
// that asked for JSON gets its result event for a usage error too.
bool JsonAsked(const std::vector<std::string_view>& args) {
    for (const auto arg : args) {
        if (arg == "--") break;
        if (arg == "--json") return true;
    }
    return false;
}

// Where the words of a command line that was refused are explained: the command's own
// help once the command is known.
std::string HelpAdvice(Command command) {
    if (command == Command::None || command == Command::Help) {
        return "'vantorelle-cli --help' lists the commands and their options.";
    }
    return "'vantorelle-cli " + std::string(CommandName(command)) + " --help' lists what it takes.";
}

int UsageError(const std::vector<std::string_view>& args, const Options& options, const std::string& error) {
    if (JsonAsked(args)) {
        JsonReporter reporter(std::cout, std::cerr, true, std::string(CommandName(options.command)));
        reporter.Hint(HelpAdvice(options.command));
        reporter.Result(kExitUsage, error);
    } else {
        WriteProgramLine(std::cerr, error);
        WriteHintLine(std::cerr, HelpAdvice(options.command));
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    platform::PrepareStandardStreams();
    platform::KeepRunningWhenOutputCloses();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) return UsageError(args, options, error);
    if (options.help || options.command == Command::Help) {
        std::cout << CommandUsageText(options.command == Command::Help ? options.helpCommand : options.command);
        return kExitSuccess;
    }
    ApplyAdapterFromEnvironment(options, std::getenv("VANTORELLE_ADAPTER"));
    // read - puts the dump on standard output: what it would print goes to stderr.
    const bool dumpToStdout = options.command == Command::Read && options.readPath == "-";
    if (dumpToStdout && options.json) {
        WriteProgramLine(std::cerr, "read - writes the dump to standard output, where --json would write its "
                                    "events; give read a FILE");
        WriteHintLine(std::cerr, "give read a FILE to write the dump to (e.g. vantorelle-cli read backup.bin "
                                 "--json), or leave out --json.");
        return kExitUsage;
    }
    if (options.version) {
        std::cout << "vantorelle-cli " << vt::kVersionMajor << '.' << vt::kVersionMinor << '\n';
        return kExitSuccess;
    }

    std::unique_ptr<Reporter> reporter;
    if (options.json) {
        reporter = std::make_unique<JsonReporter>(std::cout, std::cerr, options.quiet,
                                                  std::string(CommandName(options.command)));
    } else {
        TextStyle style{platform::StdoutIsTerminal() && !dumpToStdout, options.quiet, options.command == Command::Identify,
                        platform::StdoutColumns};
        reporter = std::make_unique<TextReporter>(dumpToStdout ? std::cerr : std::cout, std::cerr, std::move(style));
    }

    const int status = RunCommand(options, *reporter);
    NoteLostOutput();
    return status;
}
