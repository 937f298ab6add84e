/*
 * Parses the command line into Options in one left-to-right pass. ParseOptions sends each word
 * starting with '-' (but not a lone '-') to TakeOption, and every other word, or any word after
 * '--', to TakeWord, which takes the command first and then its arguments. Value options share a
 * seen set so that each is given once. --adapter is the exception: its repeats are collected and
 * judged later. Only once the whole line is read does CheckCombination test which options go with
 * which command, because the command may come after its options. The usage texts are kept here
 * too.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <utility>

#include "core/ShownText.h"

namespace vt::cli {
namespace {

// The one table of command words, nine of them. CommandNamed maps a word to its command and
// CommandName maps back. Command::None is not in it, so CommandName gives "none" for it.
constexpr std::array<std::pair<std::string_view, Command>, 9> kCommands{{
    {"identify", Command::Identify},
    {"flash", Command::Flash},
    {"read", Command::Read},
    {"verify", Command::Verify},
    {"list", Command::List},
    {"images", Command::Images},
    {"station", Command::Station},
    {"report", Command::Report},
    {"help", Command::Help},
}};

// The match is exact and case-sensitive: "Flash" or any word not in the table gives nullopt.
std::optional<Command> CommandNamed(std::string_view word) {
    for (const auto& [name, command] : kCommands) {
        if (word == name) return command;
    }
    return std::nullopt;
}


// A word that is not an option: the command, then the command's own argument.
bool TakeWord(std::string_view word, Options& options, std::string& error) {
    // The first word that is not an option is always the command. An unknown one fails at once:
    // 'vantorelle-cli flsh' gives unknown command 'flsh'.
    if (options.command == Command::None) {
        const auto command = CommandNamed(word);
        if (!command) {
            error = "unknown command '" + ShownText(word) + "'";
            return false;
        }
        options.command = *command;
        return true;
    }
    // read takes exactly one FILE; a second word falls through to the errors at the end.
    if (options.command == Command::Read && options.readPath.empty()) {
        options.readPath = std::string(word);
        return true;
    }
    // report takes any number of log words. A word that names a command is not taken as a log and
    // reaches the 'only one command' error, so 'report flash' fails.
    if (options.command == Command::Report && !CommandNamed(word)) {
        options.reportLogs.emplace_back(word);
        return true;
    }
    // help takes one command name, other than help itself; a second word after it falls through to
    // the errors below.
    if (options.command == Command::Help && options.helpCommand == Command::None) {
        const auto command = CommandNamed(word);
        if (!command || *command == Command::Help) {
            error = "help: unknown command '" + ShownText(word) + "'";
            return false;
        }
        options.helpCommand = *command;
        return true;
    }
    // Every other word is surplus. A command word gets the clearer message, as in 'identify
    // flash'.
    if (CommandNamed(word)) {
        error = "only one command at a time (got a second one: '" + ShownText(word) + "')";
    } else {
        error = "unexpected argument '" + ShownText(word) + "'";
    }
    return false;
}

// `--name VALUE` or `--name=VALUE`; true when `arg` is that option (then `error` says
// whether its value was missing).
bool TakeValue(std::span<const std::string_view> args, std::size_t& i, std::string_view name,
               std::string_view valueHint, std::optional<std::string>& value, std::string& error) {
    // Returns true when arg is this option, even when its value is missing, so the caller must
    // check error before using value. False means arg is not this option, and value, error and i
    // are left untouched.
    const std::string_view arg = args[i];
    // The '=' check keeps a longer word such as --adapterX from matching --adapter. An empty value
    // after '=' is caught at the end.
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        value = std::string(arg.substr(name.size() + 1));
    } else if (arg == name) {
        // "-" is a value (standard input or output), not an option.
        if (i + 1 == args.size() || (args[i + 1].starts_with("-") && args[i + 1] != "-")) {
            // The value is missing at the last word or before a word that is an option, such as
            // --yes. i is not advanced, so that next word is still parsed as an option.
            error = std::string(name) + " needs " + std::string(valueHint);
            value.reset();
            return true;
        }
        // ++i uses up the separate value word, so the main loop skips it.
        value = std::string(args[++i]);
    } else {
        return false;
    }
    // An empty value, from --name= or from an empty argument, is an error too, even though value
    // is set.
    if (value->empty()) error = std::string(name) + " needs " + std::string(valueHint);
    return true;
}

// Only the exact lower-case words stored and dump are taken.
bool SetFormat(const std::string& name, Options& options, std::string& error) {
    if (name == "stored") {
        options.imageFormat = ImageFormatChoice::Stored;
    } else if (name == "dump") {
        options.imageFormat = ImageFormatChoice::Dump;
    } else {
        error = "--format takes stored or dump, not '" + ShownText(name) + "'";
        return false;
    }
    return true;
}

// from_chars must use up the whole text and give at least 1. '5' gives 5; '5x', '0', '-3', '+5'
// and a number too big for long all fail.
bool SetCount(const std::string& text, Options& options, std::string& error) {
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1) {
        error = "--count takes a number of units, 1 or more, not '" + ShownText(text) + "'";
        return false;
    }
    // Set only after the check, so count never holds a value below 1.
    options.count = n;
    return true;
}

// Options that only some commands take.
bool CheckCombination(const Options& options, bool formatGiven, std::string& error) {
    // Runs after the whole line is read. The first rule that fails sets error, so only one message
    // is given even when several rules are broken; the order of the rules decides which one the
    // user sees.
    const Command c = options.command;
    const std::string name(CommandName(c));
    // TakeWord can collect these required words but cannot demand them, so their absence is found
    // here.
    if (c == Command::Read && options.readPath.empty()) {
        error = "read needs the FILE to write the device's memory to";
    } else if (c == Command::Report && options.reportLogs.empty()) {
        error = "report needs the run logs to read: report LOG... (- for standard input)";
    } else if (c == Command::Report && std::count(options.reportLogs.begin(), options.reportLogs.end(), "-") > 1) {
        error = "report reads standard input (-) once; give - once";
    } else if (c == Command::Report && (options.adapterSerial || options.logPath || options.driver.emulateSpec ||
                                        options.driver.name != "auto" || options.yes || options.verbose)) {
        error = "report reads run logs and opens no adapter: it takes --since, --until, --local, --html and --json";
    } else if (c != Command::Report && (options.since || options.until || options.htmlPath || options.local)) {
        // These four options are report-only and are refused with every other command.
        error = "--since, --until, --local and --html go with report, not with " + name;
    } else if (options.imagePath && c != Command::Flash && c != Command::Verify && c != Command::Station) {
        error = "--image goes with flash, verify or station, not with " + name;
    } else if (options.force && !options.imagePath) {
        error = "--force goes with --image: it skips the check that the file belongs to the device";
    } else if (options.force && c == Command::Station) {
        error = "--force goes with flash or verify: station flashes only files that belong to each unit";
    } else if (formatGiven && !options.imagePath) {
        error = "--format goes with --image";
    } else if (options.adapterSerial && (c == Command::List || c == Command::Images)) {
        error = "--adapter goes with identify, flash, read, verify or station, not with " + name;
    } else if (options.logPath && (c == Command::List || c == Command::Images)) {
        error = "--log goes with identify, flash, read, verify or station, not with " + name;
    } else if (options.stationSerials.size() > 1 && c != Command::Station) {
        error = "--adapter is given twice; give it once (only station drives several adapters)";
    } else if ((options.allAdapters || options.count) && c != Command::Station) {
        error = std::string(options.allAdapters ? "--all" : "--count") + " goes with station, not with " + name;
    } else if (c == Command::Station && options.allAdapters && !options.stationSerials.empty()) {
        error = "station takes --all or --adapter SERIAL, not both";
    } else if (c == Command::Station && options.verbose) {
        error = "-v goes with one adapter at a time, not with station";
    }
    // An empty error means every rule passed.
    return error.empty();
}

}  // namespace

namespace {

// The options that take a value or a set-up: each may be given once.
bool FirstTime(std::string_view name, std::set<std::string_view>& seen, std::string& error) {
    // insert's second member is false when the name was already in the set, so '--image a --image
    // b' fails at the second. The set holds views of the option constants and literals, not of the
    // arguments.
    if (seen.insert(name).second) return true;
    error = std::string(name) + " is given twice; give it once";
    return false;
}

// A lone `--emulate` followed by what looks like its set-up: the set-up belongs after '='.
bool SetupWithoutEquals(std::span<const std::string_view> args, std::size_t i, std::string& error) {
    // Only a next word that contains '=' and does not start with '-' is taken for a misplaced
    // set-up, as in '--emulate device=16'. A lone --emulate followed by a command word or by
    // nothing is a plain --emulate.
    if (i + 1 == args.size() || args[i + 1].starts_with("-") || args[i + 1].find('=') == std::string_view::npos)
        return false;
    error = "--emulate takes its set-up after '=': write --emulate=" + ShownText(args[i + 1]) + " (without the blank)";
    return true;
}

// -y, -v, -q, -h, alone or bundled (-yq); false for any other letter.
bool TakeShortFlags(std::string_view arg, Options& options, std::string& error) {
    // Every letter after the single '-' must be one of the four. So -yq sets two flags, while -yx
    // fails as a whole and the error names the whole word.
    for (const char letter : arg.substr(1)) {
        switch (letter) {
        case 'y': options.yes = true; break;
        case 'v': options.verbose = true; break;
        case 'q': options.quiet = true; break;
        case 'h': options.help = true; break;
        default:
            error = "unknown option '" + ShownText(arg) + "'";
            // The bundling hint is added only for words longer than two characters, where a bundle
            // could have been meant.
            if (arg.size() > 2) error += " (short options bundle only from -y, -v, -q and -h)";
            return false;
        }
    }
    return true;
}

// Holds the option's name and the words that complete TakeValue's "NAME needs ..." error, as in
// "--count needs a number of units, 1 or more".
struct ValueOption {
    std::string_view name;
    std::string_view valueHint;
};
constexpr ValueOption kDriver{"--driver", "a name: auto, libftdi, d2xx or emulator"};
constexpr ValueOption kAdapter{"--adapter", "the adapter's USB serial number (see 'vantorelle-cli list')"};
constexpr ValueOption kImage{"--image", "a FILE: a stored image or a memory dump, or - for standard input"};
constexpr ValueOption kFormat{"--format", "stored or dump"};
constexpr ValueOption kCount{"--count", "a number of units, 1 or more"};
constexpr ValueOption kLog{"--log", "a FILE to append one JSON line per run to"};
constexpr ValueOption kSince{"--since", "a TIME: 2026-12-13, 2026-12-13T09:00 or 2026-12-13T09:00:00Z"};
constexpr ValueOption kUntil{"--until", "a TIME: 2026-12-13, 2026-12-13T09:00 or 2026-12-13T09:00:00Z"};
constexpr ValueOption kHtml{"--html", "a FILE to write the report's page to"};

// One option word at args[i] (with its value); false and `error` when it is bad.
bool TakeOption(std::span<const std::string_view> args, std::size_t& i, Options& options,
                std::set<std::string_view>& seen, std::string& error) {
    // The checks run in order and the first match takes arg. Flags such as --yes may repeat
    // freely; only the value options and --emulate go through once.
    const std::string_view arg = args[i];
    std::optional<std::string> value;
    auto once = [&](std::string_view name) { return FirstTime(name, seen, error); };
    if (arg == "--help") {
        options.help = true;
    } else if (arg == "--version") {
        options.version = true;
    } else if (arg == "--yes") {
        options.yes = true;
    } else if (arg == "--force") {
        options.force = true;
    } else if (arg == "--json") {
        options.json = true;
    } else if (arg == "--verbose") {
        options.verbose = true;
    } else if (arg == "--quiet") {
        options.quiet = true;
    } else if (arg == "--emulate" || arg.starts_with("--emulate=")) {
        // once is checked before the set-up, so a second --emulate fails even when the first one
        // had no set-up.
        if (!once("--emulate")) return false;
        if (arg == "--emulate" && SetupWithoutEquals(args, i, error)) return false;
        // substr(10) skips the ten characters of "--emulate="; a lone --emulate stores an empty
        // string.
        options.driver.emulateSpec = arg == "--emulate" ? std::string() : std::string(arg.substr(10));
    } else if (TakeValue(args, i, kDriver.name, kDriver.valueHint, value, error)) {
        // The value error is checked before once, so a missing value is reported as such and the
        // name is not recorded.
        if (!error.empty() || !once(kDriver.name)) return false;
        options.driver.name = *value;
    } else if (TakeValue(args, i, kAdapter.name, kAdapter.valueHint, value, error)) {
        // Given more than once only by station, which drives several: the command may
        // come later on the line, so repeats are judged with the combination.
        if (!error.empty()) return false;
        // adapterSerial keeps the first serial, while stationSerials gets every one in order, for
        // station and for the repeat check in CheckCombination.
        if (!options.adapterSerial) options.adapterSerial = value;
        options.stationSerials.push_back(*value);
    } else if (arg == "--all") {
        options.allAdapters = true;
    } else if (TakeValue(args, i, kCount.name, kCount.valueHint, value, error)) {
        if (!error.empty() || !once(kCount.name)) return false;
        // Returns SetCount's verdict directly, where the other value options fall through to the
        // final return true.
        return SetCount(*value, options, error);
    } else if (TakeValue(args, i, kImage.name, kImage.valueHint, value, error)) {
        if (!error.empty() || !once(kImage.name)) return false;
        options.imagePath = value;
    } else if (TakeValue(args, i, kLog.name, kLog.valueHint, value, error)) {
        if (!error.empty() || !once(kLog.name)) return false;
        options.logPath = value;
    } else if (arg == "--local") {
        options.local = true;
    } else if (TakeValue(args, i, kSince.name, kSince.valueHint, value, error)) {
        if (!error.empty() || !once(kSince.name)) return false;
        options.since = value;
    } else if (TakeValue(args, i, kUntil.name, kUntil.valueHint, value, error)) {
        if (!error.empty() || !once(kUntil.name)) return false;
        options.until = value;
    } else if (TakeValue(args, i, kHtml.name, kHtml.valueHint, value, error)) {
        if (!error.empty() || !once(kHtml.name)) return false;
        options.htmlPath = value;
    } else if (TakeValue(args, i, kFormat.name, kFormat.valueHint, value, error)) {
        if (!error.empty() || !once(kFormat.name)) return false;
        return SetFormat(*value, options, error);
    } else if (!arg.starts_with("--")) {
        return TakeShortFlags(arg, options, error);
    } else {
        error = "unknown option '" + ShownText(arg) + "'";
        return false;
    }
    return true;
}

}  // namespace


std::string_view CommandName(Command command) {
    // A reverse lookup in kCommands; "none" for None or for any value not in the table.
    for (const auto& [name, c] : kCommands) {
        if (c == command) return name;
    }
    return "none";
}

bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& error) {
    std::set<std::string_view> seen;
    bool optionsEnded = false;  // after `--` every word is an argument
    // i is passed by reference to TakeOption, which moves it past a separate value word.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only the first '--' ends the options; a later '--' goes to TakeWord as an ordinary word.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.starts_with("-") && arg != "-") {
            if (!TakeOption(args, i, options, seen, error)) return false;
        } else if (!TakeWord(arg, options, error)) {
            return false;
        }
    }
    // --help, --version and help skip the command and combination checks, so 'vantorelle-cli
    // --version' needs no command.
    if (options.help || options.version || options.command == Command::Help) return true;
    if (options.command == Command::None) {
        error = "no command given";
        return false;
    }
    // Passes whether --format was given, as recorded in the seen set.
    return CheckCombination(options, seen.contains("--format"), error);
}

void ApplyAdapterFromEnvironment(Options& options, const char* value) {
    // An --adapter given on the command line wins; a variable that is unset or empty changes
    // nothing.
    if (options.adapterSerial || value == nullptr || *value == '\0') return;
    const Command c = options.command;
    // Only the four single-adapter commands take the variable. station, list, images, report and
    // help ignore it.
    if (c == Command::Identify || c == Command::Flash || c == Command::Read || c == Command::Verify) {
        options.adapterSerial = std::string(value);
    }
}

// The full help text. Its option list and exit statuses describe behaviour found elsewhere in the
// program, so a change there has to be reflected here.
std::string UsageText() {
    return R"(Usage: vantorelle-cli COMMAND [OPTIONS]

Identifies, backs up, verifies and flashes a device through the Device Programmer,
Telemetry Station or Serial Link.

Commands:
  identify        find the device and show its name and firmware versions
  flash           identify the device, then write and verify its firmware
  read FILE       identify the device and save its whole memory to FILE
                  (- writes it to standard output)
  verify          identify the device and compare its memory with the image
  list            show the attached adapters: kind, description, serial, backend
  images          show every firmware image the updater carries
  station         flash unit after unit on one or several adapters, unattended
  report LOG...   yields, throughput and failures over run logs written by --log
                  (- reads standard input)
  help COMMAND    show the usage of one command (also: COMMAND --help)

Options:
  --adapter SERIAL
                  use the attached adapter with this USB serial number
                  (identify, flash, read, verify; 'list' shows the serials);
                  needed when several adapters are attached; the default is
                  VANTORELLE_ADAPTER from the environment
  --image FILE    flash or verify FILE instead of the carried image: a stored
                  image or a memory dump as 'read' writes it (- reads standard
                  input); it must belong to the identified device
  --force         take the --image FILE without checking that it belongs to
                  the device (the confirmation and the JSON say so)
  --format stored|dump
                  how to read the --image FILE (default: from its size)
  --all           station: every attached adapter, and those plugged in later
  --count N       station: end after N units
  --since TIME, --until TIME
                  report: only the records from TIME on, or before TIME; TIME is
                  ISO 8601: 2026-12-13, 2026-12-13T09:00, 2026-12-13T09:00:00.5,
                  each with Z or an offset (+01:00) or without (UTC; with
                  --local, local time)
  --local         report: hours and days in local time instead of UTC
  --html FILE     report: also write the report as one HTML page with charts
  --driver NAME   adapter driver: auto (default), libftdi, d2xx or emulator
  --emulate[=SETUP]
                  use an emulated adapter and device described by SETUP
                  (e.g. device=16 or type=0x10,cpu=10,adapter=serial)
  -y, --yes       flash without asking for confirmation
  --json          print one JSON object per line for each event
  --log FILE      append one JSON line per run to FILE (identify, flash, read,
                  verify; station: per unit); shared safely by runs in parallel
  -v, --verbose   trace every driver call on stderr (bytes in hex, status, time)
  -q, --quiet     no progress display: only messages and the result
  -h, --help      show this text
  --version       show the version
  --              end of the options: every word after it is an argument

Each option is given once; short options bundle (-yq).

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

// The usage of one command. None, and any value without a case, falls back to the full UsageText.
std::string CommandUsageText(Command command) {
    switch (command) {
    case Command::Identify:
        return R"(Usage: vantorelle-cli identify [--adapter SERIAL] [--driver NAME | --emulate[=SETUP]]
                              [--json] [--log FILE] [-v] [-q]

Opens the adapter, identifies the device and prints the adapter used, the device's
display name and its version line. Nothing is written to the device.

Example:
  vantorelle-cli identify --adapter A12B3C4D
)";
    case Command::Flash:
        return R"(Usage: vantorelle-cli flash [--yes] [--image FILE [--format stored|dump] [--force]]
                           [--adapter SERIAL] [--driver NAME | --emulate[=SETUP]]
                           [--json] [--log FILE] [-v] [-q]

Identifies the device, asks for confirmation (unless --yes), then writes and
verifies its firmware: the image the updater carries for it, or FILE (- for
standard input). FILE is a stored image or a memory dump as 'read' writes it. It
is written only when it provably belongs to the device: it is an image the updater
carries for it, or its identity bytes name the device's catalogue row (or a row
flashed with the same image) and its CPU code; otherwise nothing is written.
--force skips that check, and the question and the JSON say so. The question says
when the offered version is older than the installed one or the same. With several
adapters attached, --adapter (or VANTORELLE_ADAPTER) says which.

Examples:
  vantorelle-cli flash --yes --emulate=device=139
  vantorelle-cli flash --image backup.bin          # restore a backup made by read
)";
    case Command::Read:
        return R"(Usage: vantorelle-cli read FILE|- [--adapter SERIAL] [--driver NAME | --emulate[=SETUP]]
                                 [--json] [--log FILE] [-v] [-q]

Identifies the device and reads its whole memory into FILE, a plain memory dump
(device memory in address order). Nothing is written to the device.
FILE appears only when the whole memory has been read; only a regular file is ever
replaced (a symbolic link, a folder or a device at FILE is refused before the
adapter is opened). - writes the dump to standard output, unless that is a
terminal; the messages then go to standard error.

Example:
  vantorelle-cli read backup.bin
)";
    case Command::Verify:
        return R"(Usage: vantorelle-cli verify [--image FILE [--format stored|dump] [--force]] [--adapter SERIAL]
                            [--driver NAME | --emulate[=SETUP]] [--json] [--log FILE] [-v] [-q]

Identifies the device and reads back every range a flash would write, comparing it
with the carried image or FILE. Prints that it matches, or the first differing
address, how many bytes differ and where. Exit 0 when it matches, 1 otherwise.
Nothing is written to the device.

Example:
  vantorelle-cli verify --image backup.bin
)";
    case Command::List:
        return R"(Usage: vantorelle-cli list [--driver NAME | --emulate[=SETUP]] [--json]

Shows each attached adapter's kind, USB description and serial, whether it is in
use by another program or may not be opened (no permission), and the driver
backend. Opens no adapter: all of it comes from the backend's device list.

Example:
  vantorelle-cli list
)";
    case Command::Images:
        return R"(Usage: vantorelle-cli images [--json]

Shows every image the updater carries: id, catalogue keys, sizes and version.

Example:
  vantorelle-cli images --json
)";
    case Command::Station:
        return R"(Usage: vantorelle-cli station [--adapter SERIAL]... [--all] [--image FILE [--format stored|dump]]
                             [--log FILE] [--count N] [--driver NAME | --emulate[=SETUP]] [--json]

Flashes unit after unit, unattended, on each adapter named with --adapter (or every
attached adapter with --all, also those plugged in later; with neither, the one
adapter attached). On each adapter: waits for a device in programming mode,
identifies it, flashes the carried image (or FILE), records the unit, and waits for
it to be taken away. A unit that failed is not flashed again until it was taken
away. Ctrl-C, SIGTERM or SIGHUP stop it safely: units being flashed stop before
their next exchange and are recorded as partly written; then the totals.

Examples:
  vantorelle-cli station --all --log units.jsonl
  vantorelle-cli station --adapter A12B3C4D --adapter B98C7D6E --count 50
)";
    case Command::Report:
        return R"(Usage: vantorelle-cli report [--json] [--html FILE] [--since TIME] [--until TIME] [--local]
                            LOG...

Reads run logs (written by --log; - for standard input) as one, however long, and
shows what happened: units flashed (flash runs and station units) with how many were
written whole (ok), left unchanged (failed) or partly written, and the yield; the
same per device, adapter, host and day; the flash duration of the units written
(median and 95th percentile); units per hour over the hours with units, and the
busiest hour; the failure reasons ranked by count. Identify, read and verify runs
are counted apart. A damaged line (cut short, not JSON, not a run record) is
skipped and counted, and the first five are named on stderr as FILE:LINE; fields it
does not know are ignored.

--json prints one JSON object instead of the table (the `report` event of the
events schema). --html FILE writes one self-contained page (nothing loaded from the
network) with the summary and charts. --since and --until keep the records from
TIME (inclusive) to TIME (exclusive); TIME is ISO 8601: 2026-12-13 (the start of
that day), 2026-12-13T09:00, 2026-12-13T09:00:07 or 2026-12-13T09:00:07.250 (a blank
may replace the T), each followed by Z, an offset (+01:00, +0100, +01) or nothing:
UTC, or local time with --local. Hours and days are UTC unless --local.

Examples:
  vantorelle-cli report units.jsonl bench-2/units.jsonl
  vantorelle-cli report --since 2026-12-13 --html today.html units.jsonl
  ssh bench-3 cat units.jsonl | vantorelle-cli report --json -
)";
    case Command::Help:
        return R"(Usage: vantorelle-cli help COMMAND

Shows the usage of COMMAND: identify, flash, read, verify, list, images, station or
report.
)";
    case Command::None:
        break;
    }
    return UsageText();
}

}  // namespace vt::cli
