// The command line's help, written from the command and option tables: which options
// a command takes is said where the table says it, and nowhere else.

#include "options/Options.h"

namespace vt::cli {
namespace {

using options::OptionRow;

// HelpEntry puts a shown text of 16 or more characters, plus its two-blank indent, on a line of
// its own, with its description below starting at this column.
constexpr std::size_t kColumn = 18;  // where the help's descriptions start

// Every command but help.
options::CommandSet EveryCommand() {
    // help is left out so that an option taken by all the other commands counts as common to them
    // all.
    options::CommandSet set = 0;
    for (const auto& row : options::CommandTable()) {
        if (row.command != Command::Help) set |= options::Bit(row.command);
    }
    return set;
}

// Options that only some commands take say which.
std::string OptionEntry(const OptionRow& row) {
    std::string text = row.help;
    // The mask ignores extra bits: --help and --version also hold None and Help, and --json
    // (kEvery) exactly covers this set, so none of them gets a note. --yes gets " (with flash)".
    if ((row.commands & EveryCommand()) != EveryCommand()) text += " (with " + options::CommandList(row.commands) + ")";
    return options::HelpEntry(row.shown, text, kColumn);
}

std::string CommandWords(const options::CommandRow& row) {
    std::string words(row.name);
    // A blank, then the command's argument: "read FILE", "report LOG...".
    if (!row.argument.empty()) (words += ' ') += row.argument;
    return words;
}

std::string Examples(std::string_view lines) {
    // The singular heading when there is only one line. Each example line is indented by two
    // blanks.
    std::string text = lines.find('\n') == std::string_view::npos ? "Example:\n" : "Examples:\n";
    while (!lines.empty()) {
        const auto end = lines.find('\n');
        ((text += "  ") += lines.substr(0, end)) += '\n';
        // A last line without a newline ends the loop, and so does a trailing newline, which
        // therefore adds no empty line.
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
    return text;
}

const options::CommandRow& RowOf(Command command) {
    for (const auto& row : options::CommandTable()) {
        if (row.command == command) return row;
    }
    // Every Command but None has a row, and CommandUsageText handles None before calling this, so
    // this fallback to the first row is not reached from there.
    return options::CommandTable().front();
}

// help COMMAND: what it shows the usage of.
std::string HelpAbout() {
    // help's own row has an empty `about`, so its text is built here from the command list.
    return "Shows the usage of COMMAND: " + options::CommandList(EveryCommand()) + ".";
}

}  // namespace

std::string UsageText() {
    std::string text = R"(Usage: vantorelle-cli COMMAND [OPTIONS]

Identifies, backs up, verifies and flashes a device through the Device Programmer,
Telemetry Station or Serial Link.

Commands:
)";
    for (const auto& row : options::CommandTable()) text += options::HelpEntry(CommandWords(row), row.summary, kColumn);
    text += "\nOptions:\n";
    for (const auto& row : options::OptionTable()) {
        if (row.frontEnds & options::kCommandLine) text += OptionEntry(row);
    }
    // "--" is not a row of the option table, so it is added here by hand.
    text += options::HelpEntry("--", "end of the options: every word after it is an argument", kColumn);
    return text + R"(
Each option is given once (station takes --adapter once for each adapter); short
options bundle (-yq).

Examples:
  vantorelle-cli identify --emulate=device=16
  vantorelle-cli flash --yes --adapter A12B3C4D
  vantorelle-cli read backup.bin                 # back up the whole memory
  vantorelle-cli verify --image backup.bin       # the device still matches it
  vantorelle-cli flash --image backup.bin        # restore it

Exit status:
  0    success
  1    failed; the device was not partly written (see the message on stderr)
  2    usage error (also: several adapters and no --adapter, an output path
       that is not a regular file)
  3    no adapter found, or it is in use or may not be opened
  4    a flash failed after writing began: the device is partly written
  129, 130, 143
       stopped by SIGHUP, Ctrl-C or SIGTERM (128 + the signal's number);
       the message says whether the device is partly written
)";
}

std::string CommandUsageText(Command command) {
    // No command: the full usage.
    if (command == Command::None) return UsageText();
    const options::CommandRow& row = RowOf(command);
    // help's usage line shows no [OPTIONS]: no option holds Help without also holding None, so
    // help has none of its own to list.
    std::string text = "Usage: vantorelle-cli " + CommandWords(row) + (command == Command::Help ? "" : " [OPTIONS]");
    text += "\n\n" + options::Wrapped(command == Command::Help ? HelpAbout() : std::string(row.about), 0);
    std::string entries;
    for (const auto& option : options::OptionTable()) {
        // --help and --version go with every command and without one.
        if (options::Holds(option.commands, command) && !options::Holds(option.commands, Command::None)) {
            // Uses `help` without the "(with ...)" note, since the command is already fixed.
            entries += options::HelpEntry(option.shown, option.help, kColumn);
        }
    }
    // The heading is left out when no option qualifies, as for help.
    if (!entries.empty()) text += "\nOptions:\n" + entries;
    return text + "\n" + Examples(row.examples);
}

}  // namespace vt::cli
