/*
 * Turns each reporter event into one ordered JSON object written as a single flushed line on the
 * output stream. Messages, hints, notes and failing results are also written as text on the error
 * stream. Progress values are stored on every call, but a line is written only when the throttle
 * allows it, or when FlashEnded finds the last stored value not yet written. written_ holds the
 * last value sent, so that final line is never repeated.
 */
#include "cli/JsonReporter.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "identify/VersionText.h"

namespace vt::cli {
namespace {

// Gives both the raw version byte and FormatVersion's text for it, so a reader can compare the
// bytes and show the text.
nlohmann::ordered_json Version(int versionByte) { return {{"byte", versionByte}, {"text", FormatVersion(versionByte)}}; }

}  // namespace

void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& object) {
    // An indent of -1 gives compact output with no newlines, so one object always stays one line.
    // ensure_ascii false keeps non-ASCII characters as they are, and replace puts replacement
    // characters in place of invalid UTF-8 instead of throwing.
    out << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}

JsonReporter::JsonReporter(std::ostream& out, std::ostream& err, bool quiet)
    : out_(out), err_(err), quiet_(quiet), throttle_(1, std::nullopt) {}

void JsonReporter::Identified(const IdentifiedDevice& device) {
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

void JsonReporter::Progress(double value, double max) {
    value_ = value;
    max_ = max;
    if (quiet_) return;
    // The throttle gets the current time along with the values. A false answer only skips the
    // line; the stored value still reaches FlashEnded.
    if (throttle_.Update(value, max, ProgressThrottle::Clock::now())) WriteProgress();
}

void JsonReporter::FlashEnded(bool /*complete*/) {
    // The exact last value, whether or not it crossed a whole percent; the result
    // event that follows says whether the flash completed.
    if (max_ > 0 && value_ != written_ && !quiet_) WriteProgress();
    // Reset to -1, which no block or byte count equals, so the next flash's last value is never
    // taken as already written.
    written_ = -1;
}

void JsonReporter::Message(std::string_view title, std::string_view text) {
    err_ << title << ": " << text << '\n' << std::flush;
    WriteJsonLine(out_, {{"event", "message"}, {"title", title}, {"text", text}});
}

void JsonReporter::Verified(const VerifyReport& report) {
    nlohmann::ordered_json ranges = nlohmann::ordered_json::array();
    for (const auto& [first, last] : report.ranges) ranges.push_back({first, last});
    nlohmann::ordered_json event{{"event", "verify"},
                                 {"matches", report.differingBytes == 0},
                                 {"image", report.imageText},
                                 {"differingBytes", report.differingBytes}};
    // firstAddress appears only when bytes differ. ranges is always present, with each range as a
    // two-element array [first, last].
    if (report.differingBytes != 0) event["firstAddress"] = report.firstAddress;
    event["ranges"] = ranges;
    WriteJsonLine(out_, event);
}

void JsonReporter::Hint(std::string_view text) {
    err_ << "vantorelle-cli: try next: " << text << '\n' << std::flush;
    WriteJsonLine(out_, {{"event", "hint"}, {"text", text}});
}

void JsonReporter::Note(std::string_view text) {
    err_ << "vantorelle-cli: " << text << '\n' << std::flush;
    WriteJsonLine(out_, {{"event", "note"}, {"text", text}});
}

void JsonReporter::Result(int exitStatus, std::string_view text) {
    // Only a failure's text also goes to stderr; a success's text appears in the JSON alone.
    if (exitStatus != 0 && !text.empty()) err_ << "vantorelle-cli: " << text << '\n' << std::flush;
    nlohmann::ordered_json result{{"event", "result"}, {"success", exitStatus == 0}, {"exitStatus", exitStatus}};
    if (!text.empty()) result["text"] = text;
    WriteJsonLine(out_, result);
}

void JsonReporter::WriteProgress() {
    // The bar counts blocks or bytes: whole numbers.
    WriteJsonLine(out_, {{"event", "progress"},
                         {"value", static_cast<long long>(value_)},
                         {"max", static_cast<long long>(max_)}});
    written_ = value_;
}

}  // namespace vt::cli
