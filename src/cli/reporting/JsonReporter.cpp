/*
 * Turns each reporter call into one JSON line on out_, written and flushed through WriteJsonLine,
 * and echoes messages, notes and hints as text on err_. Progress passes through a ProgressThrottle
 * with one-percent steps and no timed refresh, so events follow the percentage only. FlashEnded
 * then writes the exact final value when the throttle held it back. Hint only stores its text;
 * Result writes it after any failure line and before the result event, then clears it, so a stored
 * hint appears once, with the next result.
 */
#include "cli/reporting/JsonReporter.h"
#include "cli/reporting/ProgramLine.h"

#include <ostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "identify/VersionText.h"

namespace vt::cli {
namespace {

// Each version carries both the raw byte and its FormatVersion text, so a reader can compare
// numbers without parsing the text.
nlohmann::ordered_json Version(int versionByte) { return {{"byte", versionByte}, {"text", FormatVersion(versionByte)}}; }

}  // namespace

// The ordered object gets "event" first and "time" second; the loop then copies every key, and
// keys already placed keep their position while their values are assigned again. A "time" given by
// the caller is kept; otherwise UtcTimestamp() is used.
void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& object) {
    nlohmann::ordered_json line;
    if (object.contains("event")) line["event"] = object["event"];
    line["time"] = object.contains("time") ? object["time"] : nlohmann::ordered_json(UtcTimestamp());
    for (const auto& [key, value] : object.items()) line[key] = value;
    // Indent -1 keeps the event on one line, and the replace handler writes a replacement
    // character for invalid UTF-8 instead of throwing; the flush lets a reading program see each
    // event at once.
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}

// A one-percent step with no refresh writes nothing while the percentage stands still; started_ is
// taken here, so a default duration runs from construction to Result.
JsonReporter::JsonReporter(std::ostream& out, std::ostream& err, bool quiet, std::string operation)
    : out_(out),
      err_(err),
      quiet_(quiet),
      operation_(std::move(operation)),
      started_(std::chrono::steady_clock::now()),
      throttle_(1, std::nullopt) {}

void JsonReporter::Identified(const IdentifiedDevice& device) {
    // An empty image file name becomes JSON null rather than "".
    WriteJsonLine(out_, {{"event", "identified"},
                         {"displayName", device.displayName},
                         {"statusLine", device.statusLine},
                         {"typeCode", device.typeCode},
                         {"cpuCode", device.cpuCode},
                         {"installedVersion", Version(device.installedVersion)},
                         {"offeredVersion", Version(device.offeredVersion)},
                         {"imageId", device.imageId},
                         {"imageFile", device.imageFile.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(device.imageFile)},
                         {"familyChecked", device.familyChecked},
                         {"downgrade", device.downgrade},
                         {"sameVersion", device.sameVersion},
                         {"emulated", device.adapter.emulated},
                         {"adapterKind", device.adapter.kind},
                         {"adapterDescription", device.adapter.description},
                         {"adapterSerial", device.adapter.serial},
                         {"backend", device.adapter.backend}});
}

// value_ and max_ are stored even when quiet or throttled, so FlashEnded knows the last value.
// Example: 774 of 2212 is floor(34.99) = 34 %, and an event is written when the shown percent
// moves from 33 to 34.
void JsonReporter::Progress(double value, double max) {
    value_ = value;
    max_ = max;
    if (quiet_) return;
    if (throttle_.Update(value, max, ProgressThrottle::Clock::now())) WriteProgress();
}

// Nothing is written when no maximum was ever given or the last value was already written.
void JsonReporter::FlashEnded(bool /*complete*/) {
    // The exact last value, whether or not it crossed a whole percent; the result
    // event that follows says whether the flash completed.
    if (max_ > 0 && value_ != written_ && !quiet_) WriteProgress();
    // Reset so the next flash's final value is never taken as already written.
    written_ = -1;
}

void JsonReporter::ShowMessage(std::string_view title, std::string_view text) {
    WriteMessageLine(err_, title, text);
    // The same message goes to stderr as "title: text" and to stdout as an event.
    WriteJsonLine(out_, {{"event", "message"}, {"title", title}, {"text", text}});
}

void JsonReporter::Verified(const VerifyReport& report) {
    nlohmann::ordered_json ranges = nlohmann::ordered_json::array();
    // Each range becomes a two-element array [first, last].
    for (const auto& [first, last] : report.ranges) ranges.push_back({first, last});
    nlohmann::ordered_json event{{"event", "verify"},
                                 {"matches", report.differingBytes == 0},
                                 {"image", report.imageText},
                                 {"differingBytes", report.differingBytes}};
    // firstAddress appears only when some byte differs.
    if (report.differingBytes != 0) event["firstAddress"] = report.firstAddress;
    event["ranges"] = ranges;
    WriteJsonLine(out_, event);
}

// Only stored; a second Hint before the Result replaces the first.
void JsonReporter::Hint(std::string_view text) { hint_ = text; }

void JsonReporter::Note(std::string_view text) {
    WriteProgramLine(err_, text);
    WriteJsonLine(out_, {{"event", "note"}, {"text", text}});
}

void JsonReporter::Result(const RunResult& result) {
    RunResult complete = result;
    // When the caller names no operation, the reporter's own operation and the time since
    // construction are filled in; a caller that names one keeps its own duration.
    if (complete.operation.empty()) {
        complete.operation = operation_;
        complete.duration =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    }
    // The result always says what happened: its own line, or the box that ended the run.
    if (complete.text.empty()) complete.text = LastMessage();
    // Tests the caller's text, not the filled-in one, so text borrowed from LastMessage is not
    // written again here; a success writes no line.
    if (result.exitStatus != 0 && !result.text.empty()) WriteProgramLine(err_, result.text);
    // The advice comes after every line about what went wrong, in both streams.
    if (!hint_.empty()) {
        WriteHintLine(err_, hint_);
        WriteJsonLine(out_, {{"event", "hint"}, {"text", hint_}});
        // Cleared so a later Result does not repeat the advice.
        hint_.clear();
    }
    WriteJsonLine(out_, ResultEvent(complete));
}

void JsonReporter::WriteProgress() {
    // The bar counts blocks or bytes: whole numbers.
    WriteJsonLine(out_, {{"event", "progress"},
                         {"value", static_cast<long long>(value_)},
                         {"max", static_cast<long long>(max_)}});
    // Recorded so FlashEnded can tell whether the last value is already out.
    written_ = value_;
}

}  // namespace vt::cli
