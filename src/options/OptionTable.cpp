/*
 * Holds the command table and the option table, the lookups on them, and the help layout built
 * from them. kCommands is a constexpr array. The option rows are built once, on the first call to
 * OptionTable, because some of their help texts are strings composed at run time from the driver
 * names. Every lookup scans a table in its row order. HelpEntry and Wrapped both lay text out
 * through WrappedAfter, which breaks lines at 79 columns.
 */
#include "options/OptionTable.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/ListedWithOr.h"
#include "drivers/DriverChoice.h"

namespace vt::options {
namespace {

using enum Command;

// The row order is the order of the help's command list, of CommandList and of every lookup. Each
// Command but None has exactly one row, which is why CommandName falls back to "none". help's
// `about` is empty here; CommandLineHelp builds that text from the command list.
constexpr CommandRow kCommands[] = {
    {Identify, "identify", "", "find the device and show its name and firmware versions",
     "Opens the adapter, identifies the device and prints the adapter used, the device's display name and its "
     "version line. Nothing is written to the device.",
     "vantorelle-cli identify --adapter A12B3C4D"},
    {Flash, "flash", "", "identify the device, then write and verify its firmware",
     "Identifies the device, asks for confirmation (unless --yes), then writes and verifies its firmware: the image "
     "the updater carries for it, or FILE (- for standard input). FILE is a stored image or a memory dump as 'read' "
     "writes it. It is written only when it passes the family check: it is an image the updater carries for "
     "it, or its identity bytes name the device's catalogue row (or a row flashed with the same image) and its CPU "
     "code; otherwise nothing is written. The check shows only that the file's identity bytes name the device's "
     "family: a file whose identity bytes were edited passes it. --force skips that check, and the question and the JSON say so. The "
     "question says when the offered version is older than the installed one or the same. With several adapters "
     "attached, --adapter (or VANTORELLE_ADAPTER) says which.",
     "vantorelle-cli flash --yes --emulate=device=139\n"
     "vantorelle-cli flash --image backup.bin          # restore a backup made by read"},
    {Read, "read", "FILE", "identify the device and save its whole memory to FILE (standard output for -)",
     "Identifies the device and reads its whole memory into FILE, a plain memory dump (device memory in address "
     "order). Nothing is written to the device. FILE appears only when the whole memory has been read; only a "
     "regular file is ever replaced (a symbolic link, a folder or a device at FILE is refused before the adapter is "
     "opened). - writes the dump to standard output, unless that is a terminal; the messages then go to standard "
     "error.",
     "vantorelle-cli read backup.bin"},
    {Verify, "verify", "", "identify the device and compare its memory with the image",
     "Identifies the device and reads back every range a flash would write, comparing it with the carried image or "
     "FILE. Prints that it matches, or the first differing address, how many bytes differ and where. Exit 0 when it "
     "matches, 1 otherwise. Nothing is written to the device.",
     "vantorelle-cli verify --image backup.bin"},
    {List, "list", "", "show the attached adapters: kind, description, serial, backend",
     "Shows each attached adapter's kind, USB description and serial, whether it is in use by another program or may "
     "not be opened (no permission), and the driver backend. Opens no adapter: all of it comes from the backend's "
     "device list.",
     "vantorelle-cli list"},
    {Images, "images", "", "show every firmware image the updater carries",
     "Shows every image the updater carries: id, catalogue keys, sizes and version.", "vantorelle-cli images --json"},
    {Station, "station", "", "flash unit after unit on one or several adapters, unattended",
     "Flashes unit after unit, unattended, on each adapter named with --adapter (or every attached adapter with "
     "--all, also those plugged in later; with neither, the one adapter attached). On each adapter: waits for a "
     "device in programming mode, identifies it, flashes the carried image (or FILE), records the unit, and waits "
     "for it to be taken away. A unit that failed is not flashed again until it was taken away. Ctrl-C, SIGTERM or "
     "SIGHUP stop it safely: units being flashed stop before their next exchange and are recorded as partly "
     "written; then the totals.",
     "vantorelle-cli station --all --log units.jsonl\n"
     "vantorelle-cli station --adapter A12B3C4D --adapter B98C7D6E --count 50"},
    {Report, "report", "LOG...", "yields, throughput and failures over run logs written by --log (- reads standard input)",
     "Reads run logs (written by --log; - for standard input) as one, however long, and shows what happened: units "
     "flashed (flash runs and station units) with how many were written whole (ok), left unchanged (failed) or "
     "partly written, and the yield; the same per device, adapter, host and day; the flash duration of the units "
     "written (median and 95th percentile); units per hour over the hours with units, and the busiest hour; the "
     "failure reasons ranked by count. Identify, read and verify runs are counted apart. A damaged line (cut short, "
     "not JSON, not a run record) is skipped and counted, and the first five are named on stderr as FILE:LINE; "
     "fields it does not know are ignored. --json prints one JSON object instead of the table (the `report` event "
     "of the events schema). --html FILE writes one self-contained page (nothing loaded from the network) with the "
     "summary and charts. --since and --until keep the records from TIME (inclusive) to TIME (exclusive); TIME is "
     "ISO 8601: 2026-12-13 (the start of that day), 2026-12-13T09:00, 2026-12-13T09:00:07 or "
     "2026-12-13T09:00:07.250 (a blank may replace the T), each followed by Z, an offset (+01:00, +0100, +01) or "
     "nothing: UTC, or local time with --local. Hours and days are UTC unless --local.",
     "vantorelle-cli report units.jsonl bench-2/units.jsonl\n"
     "vantorelle-cli report --since 2026-12-13 --html today.html units.jsonl\n"
     "ssh bench-3 cat units.jsonl | vantorelle-cli report --json -"},
    {Help, "help", "COMMAND", "show the usage of one command (also: COMMAND --help)", "", "vantorelle-cli help flash"},
};

// constexpr so that kDevice, kEvery and kAnywhere are fixed at compile time; a command listed
// twice only sets its bit again.
constexpr CommandSet Of(std::initializer_list<Command> commands) {
    CommandSet set = 0;
    for (const Command c : commands) set |= Bit(c);
    return set;
}

constexpr CommandSet kDevice = Of({Identify, Flash, Read, Verify});
constexpr CommandSet kEvery = kDevice | Of({List, Images, Station, Report});
// Holding None marks an option that goes even with no command. CommandUsageText leaves such
// options out of a single command's list.
constexpr CommandSet kAnywhere = kEvery | Of({None, Help});  // also without a command

// A flag carries no value and is not marked as given once, so repeating it is not refused. SetUp
// and Valued rows are marked once unless SpecsOf clears that.
OptionSpec Flag(std::string_view name, char letter = '\0') { return {name, letter, OptionValue::None, "", false}; }
// --name alone or --name=SETUP.
OptionSpec SetUp(std::string_view name) { return {name, '\0', OptionValue::AfterEquals, "", true}; }
// `needs` describes the value that is missing when the option is given without one.
OptionSpec Valued(std::string_view name, std::string needs) {
    return {name, '\0', OptionValue::Required, std::move(needs), true};
}

std::vector<OptionRow> BuildTable() {
    const std::string drivers = DriverNameList();
    // This relies on DriverNames() listing auto first: subspan(1) drops it so the text does not
    // name it twice.
    const std::string withDefault = "auto (default), " + ListedWithOr(DriverNames().subspan(1));  // auto comes first
    return {
        {Option::Adapter, Valued("--adapter", "the adapter's USB serial number (see 'vantorelle-cli list')"),
         kDevice | Bit(Station), Bit(Station), kCommandLine | kWindow, "--adapter SERIAL",
         "use the attached adapter with this USB serial number ('list' shows the serials); needed when several "
         "adapters are attached; the default is VANTORELLE_ADAPTER from the environment; station takes it once "
         "for each adapter to drive",
         "use the attached adapter with this USB serial number"},
        {Option::Image, Valued("--image", "a FILE: a stored image or a memory dump, or - for standard input"),
         Of({Flash, Verify, Station}), 0, kCommandLine, "--image FILE",
         "flash or verify FILE instead of the carried image: a stored image or a memory dump as 'read' writes it (- "
         "reads standard input); it must belong to the identified device",
         ""},
        {Option::Force, Flag("--force"), Of({Flash, Verify}), 0, kCommandLine, "--force",
         "take the --image FILE without checking that it belongs to the device (the confirmation and the JSON say "
         "so)",
         ""},
        {Option::Format, Valued("--format", "stored or dump"), Of({Flash, Verify, Station}), 0, kCommandLine,
         "--format stored|dump", "how to read the --image FILE (default: from its size)", ""},
        {Option::All, Flag("--all"), Bit(Station), 0, kCommandLine, "--all",
         "every attached adapter, and those plugged in later", ""},
        {Option::Count, Valued("--count", "a number of units, 1 or more"), Bit(Station), 0, kCommandLine,
         "--count N", "end after N units", ""},
        {Option::Driver, Valued("--driver", "a name (" + drivers + ")"), kDevice | Of({List, Station}), 0,
         kCommandLine | kWindow, "--driver NAME", "adapter driver: " + withDefault, ""},
        {Option::Emulate, SetUp("--emulate"), kDevice | Of({List, Station}), 0,
         kCommandLine | kWindow, "--emulate[=SETUP]",
         "use an emulated adapter and device described by SETUP (e.g. device=16 or type=0x10,cpu=10,adapter=serial)",
         "run on the emulated adapter and device; SETUP is the emulator's set-up text, e.g. type=1,adapter=serial "
         "(the link runs at real-time speed unless SETUP says speed=instant)"},
        {Option::Yes, Flag("--yes", 'y'), Bit(Flash), 0, kCommandLine, "-y, --yes",
         "flash without asking for confirmation", ""},
        {Option::Json, Flag("--json"), kEvery, 0, kCommandLine, "--json",
         "print one JSON object per line for each event", ""},
        {Option::Log, Valued("--log", "a FILE to append one JSON line per run to"), kDevice | Bit(Station), 0,
         kCommandLine, "--log FILE",
         "append one JSON line per run to FILE (station: per unit); shared safely by runs in parallel", ""},
        {Option::Since, Valued("--since", "a TIME: 2026-12-13, 2026-12-13T09:00 or 2026-12-13T09:00:00Z"), Bit(Report), 0,
         kCommandLine, "--since TIME", "only the records from TIME on (ISO 8601; UTC unless it says or --local)", ""},
        {Option::Until, Valued("--until", "a TIME: 2026-12-13, 2026-12-13T09:00 or 2026-12-13T09:00:00Z"), Bit(Report), 0,
         kCommandLine, "--until TIME", "only the records before TIME", ""},
        {Option::Local, Flag("--local"), Bit(Report), 0, kCommandLine, "--local",
         "hours and days in local time instead of UTC", ""},
        {Option::Html, Valued("--html", "a FILE to write the report's page to"), Bit(Report), 0, kCommandLine,
         "--html FILE", "also write the report as one HTML page with charts", ""},
        {Option::Verbose, Flag("--verbose", 'v'), kDevice, 0, kCommandLine, "-v, --verbose",
         "trace every driver call on stderr (bytes in hex, status, time)", ""},
        {Option::Quiet, Flag("--quiet", 'q'), kDevice | Bit(Station), 0, kCommandLine, "-q, --quiet",
         "no progress display: only messages and the result", ""},
        {Option::Help, Flag("--help", 'h'), kAnywhere, 0, kCommandLine | kWindow, "-h, --help", "show this text", ""},
        {Option::Version, Flag("--version"), kAnywhere, 0, kCommandLine | kWindow, "--version", "show the version",
         ""},
    };
}

// Words of `text` on lines of at most 79 columns, each indented by `indent` blanks;
// the first line's indent is already written by the caller.
std::string WrappedAfter(std::string_view text, std::size_t indent, std::size_t firstColumn) {
    // The help's line width: a word may end in column 79 but not pass it.
    constexpr std::size_t kWidth = 79;
    std::string out;
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    while (!text.empty()) {
        // Splits on single blanks, so two blanks in a row give an empty word. It is still written,
        // with its separating blank.
        const auto end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Breaks before a word that would pass the width, but never on a line that is still empty.
        // A word longer than the width therefore stands alone and overruns. Example: at column 70,
        // a 9-letter word gives 70 + 1 + 9 = 80 > 79, so it moves to the next line at `indent`.
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        // A blank goes before every word but the first on a line.
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    // The result always ends in a newline, so empty text gives just "\n".
    return out + "\n";
}

}  // namespace

// A span over the constexpr array, valid for the whole program.
std::span<const CommandRow> CommandTable() { return kCommands; }

std::span<const OptionRow> OptionTable() {
    // A function-local static: it is built on the first call, with initialisation that C++ makes
    // thread-safe, and it lives for the rest of the program, so the spans handed out stay valid.
    static const std::vector<OptionRow> table = BuildTable();
    return table;
}

const OptionRow& RowOf(Option option) {
    const auto table = OptionTable();
    // The result of find_if is not checked against end. Each of the 19 Option enumerators has a
    // row in BuildTable, so a new enumerator needs its row.
    return *std::find_if(table.begin(), table.end(), [&](const OptionRow& row) { return row.option == option; });
}

const OptionRow& RowNamed(std::string_view name) {
    const auto table = OptionTable();
    // `name` is the spec's full name with its dashes, such as "--adapter", as SpecsOf hands it
    // out; a name that matches no row is a precondition this function does not check.
    return *std::find_if(table.begin(), table.end(), [&](const OptionRow& row) { return row.spec.name == name; });
}

// An exact, case-sensitive match. None has no row, so "none" yields nullptr.
const CommandRow* CommandNamed(std::string_view word) {
    for (const auto& row : kCommands) {
        if (row.name == word) return &row;
    }
    return nullptr;
}

std::string_view CommandName(Command command) {
    for (const auto& row : kCommands) {
        if (row.command == command) return row.name;
    }
    return "none";
}

// Names come in table order, not in the order of the set's bits.
std::string CommandList(CommandSet set) {
    std::vector<std::string_view> names;
    for (const auto& row : kCommands) {
        if (Holds(set, row.command)) names.push_back(row.name);
    }
    return ListedWithOr(names);
}

// `frontEnd` is tested as a bit mask against each row's front ends. With `repeatable`, each row
// that some command repeats is handed out with `once` cleared; for now only --adapter, repeated by
// station. The command line then judges repeats in EachOptionFitsTheCommand, once it knows the
// command.
std::vector<OptionSpec> SpecsOf(unsigned frontEnd, bool repeatable) {
    std::vector<OptionSpec> specs;
    for (const auto& row : OptionTable()) {
        if ((row.frontEnds & frontEnd) == 0) continue;
        specs.push_back(row.spec);
        // Only the copy in `specs` changes; the table row keeps once = true.
        if (repeatable && row.repeatedBy != 0) specs.back().once = false;
    }
    return specs;
}

std::string HelpEntry(std::string_view shown, std::string_view text, std::size_t column) {
    std::string out = "  ";
    out += shown;
    // "  --adapter SERIAL" is 18 characters; 18 + 1 > 18, so its text starts on the next line at
    // column 18. "  -y, --yes" is 11 characters and is padded with blanks to column 18.
    if (out.size() + 1 > column) {
        out += '\n';
        out.append(column, ' ');
    } else {
        out.resize(column, ' ');
    }
    // The text's first line starts at `column`, already reached by the padding or by the indent
    // written above.
    return out + WrappedAfter(text, column, column);
}

std::string Wrapped(std::string_view text, std::size_t indent) {
    // Unlike HelpEntry, the first line's indent is written here, since nothing precedes the text.
    return std::string(indent, ' ') + WrappedAfter(text, indent, indent);
}

}  // namespace vt::options
