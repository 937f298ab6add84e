#pragma once
// The names of the run log's fields that the report reads, in one place. The run
// record's writer names the same fields (docs/cli-events.schema.json, `runRecord`,
// is the contract between the two); a rename there is a rename here.

#include <string_view>

namespace vt::report::field {

inline constexpr std::string_view kEvent = "event";
inline constexpr std::string_view kTime = "time";
inline constexpr std::string_view kOperation = "operation";
inline constexpr std::string_view kSuccess = "success";
inline constexpr std::string_view kDeviceState = "deviceState";
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kDurationMs = "durationMs";
inline constexpr std::string_view kAdapterSerial = "adapterSerial";
inline constexpr std::string_view kDeviceName = "deviceName";
inline constexpr std::string_view kHost = "host";

// The values of `event` a run record carries: a --log line is a `result`, a station's
// unit as --json shows it a `unit`.
inline constexpr std::string_view kResultEvent = "result";
inline constexpr std::string_view kUnitEvent = "unit";

// The operations that flash a unit; every other operation is counted apart.
inline constexpr std::string_view kFlashOperation = "flash";
inline constexpr std::string_view kStationOperation = "station";

// deviceState's values.
inline constexpr std::string_view kWritten = "written";
inline constexpr std::string_view kPartial = "partial";
inline constexpr std::string_view kUnchanged = "unchanged";

}  // namespace vt::report::field
