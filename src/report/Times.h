#pragma once
// The report's times: a record's `time`, the --since and --until values, and the
// hours and days the report counts in, in UTC or in the machine's local time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::report {

constexpr std::int64_t kMsPerHour = 3'600'000;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// A point in time given as ISO 8601, in milliseconds since 1970 UTC:
//   2026-12-13                       the start of that day
//   2026-12-13T09:41 (or a blank for the T), 2026-12-13T09:41:07, 2026-12-13T09:41:07.123
// each optionally followed by Z or an offset (+01:00, +0100, +01). Without one, the time
// is read in UTC, or in the machine's local time when `local`. Empty when it is none of
// these or names no real date or time.
std::optional<std::int64_t> ParseTime(std::string_view text, bool local);

// A record's `time`, as the run record writes it ("2026-12-13T09:41:07.123Z") or any
// form ParseTime takes; read in UTC when it carries no offset.
std::optional<std::int64_t> ParseRecordTime(std::string_view text);

// Where the report puts a time's hour and day: UTC, or the machine's local time.
class ReportClock {
public:
    explicit ReportClock(bool local) : local_(local) {}
    bool Local() const { return local_; }
    // Milliseconds to add to a UTC time to get the wall time shown.
    std::int64_t OffsetMs(std::int64_t utcMs);
    // The hour and the day a time falls in, counted from 1970 on the report's clock.
    std::int64_t HourOf(std::int64_t utcMs) { return FloorDiv(utcMs + OffsetMs(utcMs), kMsPerHour); }
    std::int64_t DayOf(std::int64_t utcMs) { return FloorDiv(utcMs + OffsetMs(utcMs), kMsPerDay); }

    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

private:
    bool local_;
    // Offsets change on a quarter hour at most: the last quarter hour's is kept.
    std::int64_t cachedQuarter_ = INT64_MIN;
    std::int64_t cachedOffset_ = 0;
};

// "2026-12-13" for a day counted from 1970.
std::string DayText(std::int64_t day);
// "2026-12-13 09:00" for an hour counted from 1970.
std::string HourText(std::int64_t hour);
// "2026-12-13T09:41:07.123Z"; with a non-zero offset, the wall time and the offset:
// "2026-12-13T10:41:07.123+01:00".
std::string TimeText(std::int64_t utcMs, std::int64_t offsetMs = 0);

}  // namespace vt::report
