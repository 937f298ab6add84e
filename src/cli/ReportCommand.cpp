/*
 * Runs the report subcommand in a fixed order. The --since and --until times are parsed, then the
 * --html target and every log are checked, and only then are the logs read one after another into
 * a single SummaryBuilder. The finished summary goes to `out` as text or JSON, with its skipped
 * lines named on `err`. The page comes last and is built from the same summary and the same clock
 * reading as the JSON.
 */
#include "cli/ReportCommand.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/reporting/ProgramLine.h"
#include "run/ExitStatus.h"
#include "core/ShownText.h"
#include "files/WholeFile.h"
#include "report/LogLines.h"
#include "report/Render.h"

namespace vt::cli {
namespace {

// Shown when report::ParseTime cannot read a --since or --until value.
constexpr const char* kTimeForms = "2026-12-13, 2026-12-13T09:00 or 2026-12-13T09:00:00Z";
constexpr const char* kPageAdvice =
    "give --html a file in a folder that exists and may be written (e.g. --html report.html).";

// An absent option is accepted and leaves `ms` unset. A present one that does not parse writes an
// error line and a hint, worded for local time or UTC by `local`, and returns false.
bool ReadTimeOption(const char* name, const std::optional<std::string>& text, bool local,
                    std::optional<std::int64_t>& ms, std::ostream& err) {
    if (!text) return true;
    ms = report::ParseTime(*text, local);
    if (ms) return true;
    WriteProgramLine(err, std::string(name) + " takes a time in ISO 8601 (" + kTimeForms + "), not '" +
                              ShownText(*text) + "'");
    WriteHintLine(err, std::string("give ") + name + " a date, or a date and time, such as 2026-12-13T09:00 (" +
                           (local ? "local time, as --local asks" : "UTC; add --local for local time") +
                           "); 'vantorelle-cli report --help' says more.");
    return false;
}

// Every log can be opened before any is read: a typo is not found after a long read.
bool LogsReadable(const std::vector<std::string>& logs, std::ostream& err) {
    for (const auto& log : logs) {
        // Standard input is not tested here because it is never opened as a file.
        if (log == "-") continue;
        // If the folder test itself fails, the path is taken as not a folder, and the open below
        // then refuses it.
        std::error_code ignored;
        if (std::filesystem::is_directory(log, ignored)) {
            WriteProgramLine(err, "cannot read the run log '" + ShownText(log) + "': it is a folder; name the log files in it");
            WriteHintLine(err, "name the files themselves, e.g. vantorelle-cli report " + ShownText(log) +
                                   (log.ends_with('/') ? "" : "/") + "*.jsonl");
            return false;
        }
        // The stream is opened only to test access and is closed again at once; the real read
        // opens it anew.
        if (!std::ifstream(log, std::ios::binary)) {
            WriteProgramLine(err, "cannot read the run log '" + ShownText(log) + "': it is missing or may not be read");
            WriteHintLine(err, "check the log's name and that you may read it: report takes the files that --log "
                               "wrote (- reads standard input).");
            return false;
        }
    }
    return true;
}

void NameSkippedLines(const report::Summary& s, std::ostream& err) {
    for (const auto& skip : s.firstSkipped) {
        WriteProgramLine(err, ShownText(skip.file) + ':' + std::to_string(skip.line) + ": skipped, " + skip.why);
    }
    // Used when the summary counts more skipped lines than it names. For example, 25 skipped with
    // 10 named prints "15 more lines skipped (25 in all)".
    if (s.skippedLines > s.firstSkipped.size()) {
        WriteProgramLine(err, std::to_string(s.skippedLines - s.firstSkipped.size()) + " more lines skipped (" +
                                  std::to_string(s.skippedLines) + " in all)");
    }
}

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int WritePage(const std::string& path, const report::Summary& s, std::int64_t now, std::ostream& err) {
    const std::string page = report::HtmlReport(s, now);
    // The page is built whole in memory and handed over as raw bytes to the same whole-file writer
    // that OutputFile uses.
    const std::string failure = files::ReplaceFileWhole(
        path, {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()});
    if (failure.empty()) return kExitSuccess;
    WriteProgramLine(err, "cannot write the page '" + ShownText(path) + "': " + failure);
    WriteHintLine(err, kPageAdvice);
    return kExitFailure;
}

}  // namespace

int RunReportCommand(const Options& options, std::ostream& out, std::ostream& err) {
    report::TimeWindow window;
    // --until is parsed only when --since was accepted, so one bad time gives one error. Either
    // failure is a usage error.
    if (!ReadTimeOption("--since", options.since, options.local, window.sinceMs, err) ||
        !ReadTimeOption("--until", options.until, options.local, window.untilMs, err)) {
        return kExitUsage;
    }
    if (options.htmlPath) {
        // Checked before any log is read, so a page path that cannot be written is refused with
        // the usage status before a long read.
        const std::string refused = files::CheckFileTarget(*options.htmlPath);
        if (!refused.empty()) {
            WriteProgramLine(err, "--html cannot write '" + ShownText(*options.htmlPath) + "': " + refused);
            WriteHintLine(err, kPageAdvice);
            return kExitUsage;
        }
    }
    if (!LogsReadable(options.reportLogs, err)) return kExitFailure;

    report::SummaryBuilder builder(window, options.local);
    for (const auto& log : options.reportLogs) {
        // Each file is named before its lines are read, so skipped lines point to their file.
        // Standard input is shown as "(standard input)".
        builder.StartFile(log == "-" ? "(standard input)" : log);
        if (log == "-") {
            report::ReadLogLines(std::cin, builder);
        } else {
            // The stream library throws on a read the system refused (an I/O error).
            try {
                // A read failure returns at once: logs already read are dropped and no report is
                // written.
                std::ifstream in(log, std::ios::binary);
                report::ReadLogLines(in, builder);
            } catch (const std::ios_base::failure& failure) {
                WriteProgramLine(err, "cannot read the run log '" + ShownText(log) + "': " + failure.what());
                WriteHintLine(err, "the system refused to read the log: check the disk or share that holds it, "
                                   "or report on a copy of the log.");
                return kExitFailure;
            }
        }
    }
    const report::Summary& summary = builder.Result();
    NameSkippedLines(summary, err);
    const std::int64_t now = NowMs();
    if (options.json) {
        // dump(-1) gives one compact line. The replace handler swaps invalid UTF-8 taken from the
        // logs for the replacement character instead of throwing.
        out << report::SummaryJson(summary, now).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << '\n';
    } else {
        report::WriteTextReport(summary, out);
    }
    // The page is written after the report is already on `out`. A page that cannot be written
    // still leaves the report but turns the exit status into a failure.
    return options.htmlPath ? WritePage(*options.htmlPath, summary, now, err) : kExitSuccess;
}

}  // namespace vt::cli
