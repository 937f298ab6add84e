/*
 * Parses the command line into Options in two passes. ReadOptions walks the words with the command
 * line's specs, passing each option to Apply (counted per Option in `given`) and every other word
 * to TakeWord. Once the command is known, CheckCombination refuses missing arguments, options the
 * command does not take or repeats that it may not, and options that need another. The help
 * command, --help and --version skip that second pass. ApplyAdapterFromEnvironment reads the
 * parsed command, so it is called after ParseOptions.
 */
#include "options/Options.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/OptionReader.h"
#include "core/ShownText.h"

namespace vt::cli {
namespace {

using options::Option;
using options::OptionRow;

// A word that is not an option: the command, then the command's own argument.
bool TakeWord(std::string_view word, Options& options, std::string& error) {
    // Looked up once; every branch below tests it.
    const options::CommandRow* named = options::CommandNamed(word);
    // The first word that is not an option must name a command.
    if (options.command == Command::None) {
        if (named == nullptr) {
            error = "unknown command '" + ShownText(word) + "'";
            return false;
        }
        options.command = named->command;
        return true;
    }
    // read takes one FILE, tested before `named`, so "read flash" writes to a file called flash; a
    // second word falls through to the errors below.
    if (options.command == Command::Read && options.readPath.empty()) {
        options.readPath = std::string(word);
        return true;
    }
    // Any word that is not a command name is a log; a word that names a command falls through and
    // is refused as a second command.
    if (options.command == Command::Report && named == nullptr) {
        options.reportLogs.emplace_back(word);
        return true;
    }
    // help takes one command, but not help itself.
    if (options.command == Command::Help && options.helpCommand == Command::None) {
        if (named == nullptr || named->command == Command::Help) {
            error = "help: unknown command '" + ShownText(word) + "'";
            return false;
        }
        options.helpCommand = named->command;
        return true;
    }
    if (named != nullptr) {
        error = "only one command at a time (got a second one: '" + ShownText(word) + "')";
    } else {
        error = "unexpected argument '" + ShownText(word) + "'";
    }
    return false;
}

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

bool SetCount(const std::string& text, Options& options, std::string& error) {
    long n = 0;
    // from_chars accepts no leading blank or '+'. An overflowing number gives an error code,
    // trailing text fails the end test, and 0 or a negative value fails n < 1: "12x" and "0" are
    // both refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1) {
        error = "--count takes a number of units, 1 or more, not '" + ShownText(text) + "'";
        return false;
    }
    options.count = n;
    return true;
}

// What option `row` with `value` (none for a flag) sets.
bool Apply(const OptionRow& row, const std::optional<std::string>& value, Options& options, std::string& error) {
    switch (row.option) {
    case Option::Adapter:
        // Given more than once only by station, which drives several: the command may
        // come later on the line, so repeats are judged with the combination.
        if (!options.adapterSerial) options.adapterSerial = value;
        // --adapter is a Valued option, so `value` holds a string. adapterSerial keeps the first
        // serial, while stationSerials gathers every one, in order.
        options.stationSerials.push_back(*value);
        break;
    case Option::Image: options.imagePath = value; break;
    case Option::Force: options.force = true; break;
    // --format and --count are Valued too, so their values are present; their parse errors end the
    // whole parse.
    case Option::Format: return SetFormat(*value, options, error);
    case Option::All: options.allAdapters = true; break;
    case Option::Count: return SetCount(*value, options, error);
    case Option::Driver: options.driver.name = *value; break;
    case Option::Emulate: options.driver.emulateSpec = *value; break;
    case Option::Yes: options.yes = true; break;
    case Option::Json: options.json = true; break;
    case Option::Log: options.logPath = value; break;
    case Option::Since: options.since = value; break;
    case Option::Until: options.until = value; break;
    case Option::Local: options.local = true; break;
    case Option::Html: options.htmlPath = value; break;
    case Option::Verbose: options.verbose = true; break;
    case Option::Quiet: options.quiet = true; break;
    case Option::Help: options.help = true; break;
    case Option::Version: options.version = true; break;
    }
    return true;
}

// An option the command does not take, or takes once and got more often.
bool EachOptionFitsTheCommand(Command c, const std::map<Option, int>& given, std::string& error) {
    for (const auto& row : options::OptionTable()) {
        const auto count = given.find(row.option);
        if (count == given.end()) continue;
        if (!options::Holds(row.commands, c)) {
            error = std::string(row.spec.name) + " goes with " + options::CommandList(row.commands) + ", not with " +
                    std::string(CommandName(c));
            return false;
        }
        if (row.repeatedBy != 0 && count->second > 1 && !options::Holds(row.repeatedBy, c)) {
            error = GivenTwice(row.spec.name) + " (only " + options::CommandList(row.repeatedBy) +
                    " takes it more than once)";
            return false;
        }
    }
    return true;
}

// Options that go only with another, or not together.
bool CheckCombination(const Options& options, const std::map<Option, int>& given, std::string& error) {
    // The first failing check wins, so missing arguments are reported before options the command
    // does not take.
    const Command c = options.command;
    if (c == Command::Read && options.readPath.empty()) {
        error = "read needs the FILE to write the device's memory to";
    } else if (c == Command::Report && options.reportLogs.empty()) {
        error = "report needs the run logs to read: report LOG... (- for standard input)";
    } else if (c == Command::Report && std::count(options.reportLogs.begin(), options.reportLogs.end(), "-") > 1) {
        error = "report reads standard input (-) once; give - once";
    } else if (!EachOptionFitsTheCommand(c, given, error)) {
        return false;
    } else if (options.force && !options.imagePath) {
        error = "--force goes with --image: it skips the check that the file belongs to the device";
    } else if (given.contains(Option::Format) && !options.imagePath) {
        error = "--format goes with --image";
    } else if (c == Command::Station && options.allAdapters && !options.stationSerials.empty()) {
        error = "station takes --all or --adapter SERIAL, not both";
    }
    return error.empty();
}

}  // namespace

bool ParseOptions(std::span<const std::string_view> args, Options& options, std::string& error) {
    // Built once. `repeatable` lets --adapter be read twice before the command is known; whether
    // that is allowed is judged later, per command.
    static const std::vector<OptionSpec> specs = options::SpecsOf(options::kCommandLine, true);
    std::map<Option, int> given;
    const OptionTaker takeOption = [&](const OptionSpec& spec, const std::optional<std::string>& value,
                                       std::string& refusal) {
        const OptionRow& row = options::RowNamed(spec.name);
        // Counts every occurrence, flags included, for the repeat check in
        // EachOptionFitsTheCommand.
        ++given[row.option];
        return Apply(row, value, options, refusal);
    };
    const WordTaker takeWord = [&](std::string_view word, std::string& refusal) {
        return TakeWord(word, options, refusal);
    };
    if (!ReadOptions(args, specs, takeOption, takeWord, error)) return false;
    // These exits skip all checks: "identify --count 3 --help" shows the help without refusing
    // --count.
    if (options.help || options.version || options.command == Command::Help) return true;
    if (options.command == Command::None) {
        error = "no command given";
        return false;
    }
    return CheckCombination(options, given, error);
}

void ApplyAdapterFromEnvironment(Options& options, const char* value) {
    // A serial from the command line wins, and an unset or empty variable changes nothing. Only
    // the four device commands take it; station is left out, so its adapter list is not touched.
    if (options.adapterSerial || value == nullptr || *value == '\0') return;
    const Command c = options.command;
    if (c == Command::Identify || c == Command::Flash || c == Command::Read || c == Command::Verify) {
        options.adapterSerial = std::string(value);
    }
}

}  // namespace vt::cli
