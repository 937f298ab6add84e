#pragma once
// Every command of the command line and every option of the command line and the
// windows, in one table each: what an option is called, whether it takes a value,
// whether it may be given twice, which commands take it and which front ends read it.
// The parsers, the refusals of an option a command does not take and the help texts
// are all read from here. A new command is an enumerator of Command and a row of
// kCommands (OptionTable.cpp), plus the command in the `commands` of each option row
// it takes; a new option is an enumerator of Option and a row of BuildTable().

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/OptionReader.h"

namespace vt::options {

enum class Command { None, Identify, Flash, Read, Verify, List, Images, Station, Report, Help };

// A set of commands.
using CommandSet = std::uint32_t;
constexpr CommandSet Bit(Command c) { return CommandSet{1} << static_cast<unsigned>(c); }
constexpr bool Holds(CommandSet set, Command c) { return (set & Bit(c)) != 0; }

struct CommandRow {
    Command command;
    std::string_view name;      // as typed
    std::string_view argument;  // what follows it: "FILE" for read
    std::string_view summary;   // its line in the list of commands
    std::string_view about;     // its own help: what it does
    std::string_view examples;  // its own help: example lines
};

// Options are told apart by this, never by their text.
enum class Option {
    Adapter, Image, Force, Format, All, Count, Driver, Emulate, Yes, Json, Log, Since, Until, Local, Html, Verbose, Quiet,
    Help, Version
};

// The front ends that read an option.
enum FrontEnds : unsigned { kCommandLine = 1, kWindow = 2 };

struct OptionRow {
    Option option;
    OptionSpec spec;            // name, letter, value, what a missing value is, given once
    CommandSet commands;        // the commands of the command line that take it
    CommandSet repeatedBy;      // the commands that take it more than once
    unsigned frontEnds;
    std::string_view shown;     // how the help shows it: "--adapter SERIAL", "-y, --yes"
    std::string help;           // what it does, as the command line's help says it
    std::string windowHelp;     // the same in the windows' help, where it is said otherwise
};

std::span<const CommandRow> CommandTable();
std::span<const OptionRow> OptionTable();
const OptionRow& RowOf(Option option);

// The command named `word`, if any.
const CommandRow* CommandNamed(std::string_view word);
// The command's name as typed: "flash", ...; "none" for Command::None.
std::string_view CommandName(Command command);
// "identify, flash, read, verify or station": the commands in `set`, in the table's order.
std::string CommandList(CommandSet set);

// The specs a front end reads (`frontEnd` one of FrontEnds). `repeatable`: whether an
// option some command repeats may be given twice (the command line judges that once
// it knows the command); otherwise every option with a value is given once.
std::vector<OptionSpec> SpecsOf(unsigned frontEnd, bool repeatable);
// The row of a spec handed out by SpecsOf.
const OptionRow& RowNamed(std::string_view name);

// One entry of a help's list: `shown` indented by two blanks and padded to `column`,
// then `text` wrapped to 79 columns (starting on the next line when `shown` does not
// fit before `column`).
std::string HelpEntry(std::string_view shown, std::string_view text, std::size_t column);
// `text` wrapped to 79 columns, each line indented by `indent` blanks.
std::string Wrapped(std::string_view text, std::size_t indent);

}  // namespace vt::options
