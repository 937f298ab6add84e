#pragma once
// What one run of a command ended with, as a program reads it: the `result` event of
// --json and the line a run log (--log) keeps per device command. Both are built
// here so that every front end that writes them (the command line, a production
// station) writes the same fields.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vt::cli {

// What a device holds after a run, derived from where the run stopped.
enum class DeviceState {
    Unchanged,  // nothing was written: refused, silent, declined, stopped before the first write
    Partial,    // writing began and the run did not finish: flash it again before use
    Written,    // the whole image was written and verified
};

std::string_view DeviceStateName(DeviceState state);

// A message box of the updater as the one line a run's result carries: "<title>: <text>".
inline std::string MessageLine(std::string_view title, std::string_view text) {
    return std::string(title).append(": ").append(text);
}

struct RunResult {
    std::string operation;  // the command: "flash", "identify", ...; "none" before one was named
    int exitStatus = 0;
    DeviceState deviceState = DeviceState::Unchanged;
    std::string text;  // the outcome in words: the result line, or the message box that ended the run
    std::chrono::milliseconds duration{0};
    std::string adapterSerial;  // empty when no adapter was opened or it has none
    std::string deviceName;     // empty when no device was identified
    std::string adapterProblem = {};  // why no adapter was opened (Outcome::adapterProblem); empty otherwise
};

// What a run log line adds to the result: what was flashed, onto what, from where.
struct RunDetails {
    std::string host;
    std::optional<int> imageId;      // the carried image offered
    std::string imageFile;           // or the --image file
    std::string imageSha256;         // of the stored image or the file, lower-case hex
    std::optional<int> installedVersion;  // version bytes, 0 to 255
    std::optional<int> offeredVersion;
    std::string adapterKind;
    std::string adapterDescription;
    std::string backend;
    bool emulated = false;
};

// Now, in UTC, ISO 8601 with milliseconds: "2026-12-13T09:41:07.123Z".
std::string UtcTimestamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

// The `result` event: event, time, operation, success, exitStatus, deviceState, text,
// durationMs, version, and adapterSerial / deviceName / adapterProblem when known.
nlohmann::ordered_json ResultEvent(const RunResult& result);
// One run's record: the result event and the details.
nlohmann::ordered_json RunRecordJson(const RunResult& result, const RunDetails& details);
// The record as a run log line: on one line, without a newline.
std::string RunRecordLine(const RunResult& result, const RunDetails& details);

}  // namespace vt::cli
