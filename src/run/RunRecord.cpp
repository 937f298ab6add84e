/*
 * Builds, as nlohmann ordered_json so keys keep the order they are added in, the record of one
 * run's result. ResultEvent makes the shared fields; RunRecordJson adds host, image, versions and
 * adapter on top of them; RunRecordLine turns that into one compact line.
 */
#include "run/RunRecord.h"

#include <cstdio>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/Version.h"
#include "identify/VersionText.h"

namespace vt::cli {
namespace {

using Json = nlohmann::ordered_json;

// A missing version byte becomes JSON null; a present one carries both the byte and its formatted
// text.
Json VersionJson(std::optional<int> versionByte) {
    if (!versionByte) return nullptr;
    return {{"byte", *versionByte}, {"text", FormatVersion(*versionByte)}};
}

// An empty string is written as null, not as "".
Json TextOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

}  // namespace

std::string_view DeviceStateName(DeviceState state) {
    // In DeviceState's order.
    static constexpr std::string_view kNames[] = {"unchanged", "partial", "written"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(DeviceState::Written) + 1);
    // The enumerators index the table as 0, 1, 2; the static_assert ties its length to Written.
    return kNames[static_cast<std::size_t>(state)];
}

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(when);
    // floor, not truncation, so a time before the epoch still lands on its own day; the time of
    // day is what is left after the day.
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss time{millis - day};
    // The formatted text is 24 characters, so 40 leaves room.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

Json ResultEvent(const RunResult& result) {
    Json event{{"event", "result"},
               {"time", UtcTimestamp()},
               {"operation", result.operation},
               {"success", result.exitStatus == 0},
               {"exitStatus", result.exitStatus},
               {"deviceState", DeviceStateName(result.deviceState)},
               {"text", result.text},
               {"durationMs", result.duration.count()},
               {"version", std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor)}};
    // These three keys appear only when non-empty, while RunRecordJson's adapter.serial is always
    // there, null when empty.
    if (!result.adapterSerial.empty()) event["adapterSerial"] = result.adapterSerial;
    if (!result.deviceName.empty()) event["deviceName"] = result.deviceName;
    if (!result.adapterProblem.empty()) event["adapterProblem"] = result.adapterProblem;
    return event;
}

Json RunRecordJson(const RunResult& result, const RunDetails& details) {
    Json record = ResultEvent(result);
    record["host"] = details.host;
    record["image"] = {{"id", details.imageId ? Json(*details.imageId) : Json()},
                       {"file", TextOrNull(details.imageFile)},
                       {"sha256", TextOrNull(details.imageSha256)}};
    record["installedVersion"] = VersionJson(details.installedVersion);
    record["offeredVersion"] = VersionJson(details.offeredVersion);
    record["adapter"] = {{"kind", TextOrNull(details.adapterKind)},
                         {"description", TextOrNull(details.adapterDescription)},
                         {"serial", TextOrNull(result.adapterSerial)},
                         {"backend", TextOrNull(details.backend)},
                         {"emulated", details.emulated}};
    return record;
}

std::string RunRecordLine(const RunResult& result, const RunDetails& details) {
    // An indent of -1 keeps the whole record on one line; replace puts U+FFFD in place of invalid
    // UTF-8 instead of throwing.
    return RunRecordJson(result, details).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vt::cli
