/*
 * Turns the window's command-line words into WindowOptions and builds its usage and version texts.
 * ParseWindowOptions gives ReadOptions the window's specs and two callbacks: each option it
 * matches is stored through Apply, and any bare word stops the parse with a refusal. The usage
 * text lists every option-table row marked for the window, using the row's window help when it has
 * one.
 */
#include "form/WindowOptions.h"

#include <span>

#include "core/OptionReader.h"
#include "core/ShownText.h"
#include "core/Version.h"
#include "options/OptionTable.h"

namespace vt::form {
namespace {

using options::Option;

constexpr std::size_t kColumn = 20;  // where the usage's descriptions start

// Emulate and Adapter keep the optional exactly as given, so an option without a value stays
// absent; Help and Version only raise flags.
void Apply(Option option, const std::optional<std::string>& value, WindowOptions& options) {
    switch (option) {
    case Option::Emulate: options.driver.emulateSpec = value; break;
    case Option::Driver: options.driver.name = *value; break;
    case Option::Adapter: options.adapterSerial = value; break;
    case Option::Help: options.help = true; break;
    case Option::Version: options.version = true; break;
    default: break;  // the table gives the windows no other
    }
}

}  // namespace

bool ParseWindowOptions(const std::vector<std::string>& arguments, WindowOptions& options, std::string& error) {
    // The window drives one adapter: every option with a value is given once.
    static const std::vector<OptionSpec> specs = options::SpecsOf(options::kWindow, false);
    const std::vector<std::string_view> words(arguments.begin(), arguments.end());
    // Each matched option is looked up again in the table by its spec's name, and that row's
    // option decides what Apply stores.
    const OptionTaker takeOption = [&](const OptionSpec& spec, const std::optional<std::string>& value, std::string&) {
        Apply(options::RowNamed(spec.name).option, value, options);
        return true;
    };
    // The window takes no plain words, so the first one fails the parse, and the refusal names it
    // through ShownText.
    const WordTaker takeWord = [](std::string_view word, std::string& refusal) {
        refusal = "unexpected argument '" + ShownText(word) + "'";
        return false;
    };
    return ReadOptions(words, specs, takeOption, takeWord, error);
}

std::string WindowUsageLine(const std::string& program) { return "Usage: " + program + " [options]\n"; }

std::string WindowUsage(const std::string& program) {
    std::string usage = WindowUsageLine(program) +
                        "Identifies a device through the attached adapter and rewrites its firmware.\n"
                        "\n"
                        "Options:\n";
    for (const auto& row : options::OptionTable()) {
        if (row.frontEnds & options::kWindow) {
            usage += options::HelpEntry(row.shown, row.windowHelp.empty() ? row.help : row.windowHelp, kColumn);
        }
    }
    return usage;
}

// With major 4 and minor 2, a program named updater gives "updater 4.2" and a newline.
std::string WindowVersionLine(const std::string& program) {
    return program + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n";
}

}  // namespace vt::form
