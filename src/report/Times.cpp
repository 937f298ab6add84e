/*
 * Turns ISO 8601 text into milliseconds since 1970 UTC and back, and places instants in hours and
 * days on the report's clock. Parse reads the date and an optional clock into a WallTime, checks
 * it and converts it as if it were UTC. It then either subtracts a written offset or, for local
 * text without one, hands the same fields to mktime. ReportClock::OffsetMs derives the local
 * offset from localtime and caches it per quarter hour, so HourOf and DayOf calls on nearby
 * records skip the time-zone lookup. DayText, HourText and TimeText divide with FloorDiv, so
 * instants before 1970 land in the right day.
 */
#include "report/Times.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vt::report {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `pos`.
bool Digits(std::string_view text, std::size_t& pos, int digits, int& value) {
    // The length is checked first, so a short tail fails without reading past the end; pos still
    // advances when a non-digit is met, but every caller gives up then.
    if (pos + static_cast<std::size_t>(digits) > text.size()) return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[pos++];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool Char(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

struct WallTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
};

// "Z", "+HH:MM", "+HHMM", "+HH" (or "-"): the offset in ms into `offsetMs`.
bool Offset(std::string_view text, std::size_t& pos, std::int64_t& offsetMs) {
    // Z must end the text: anything after it fails. Parse calls this only when pos is below the
    // text's size, so reading the sign stays in range.
    if (Char(text, pos, 'Z') || Char(text, pos, 'z')) {
        offsetMs = 0;
        return pos == text.size();
    }
    const char sign = text[pos++];
    if (sign != '+' && sign != '-') return false;
    int hours = 0, minutes = 0;
    if (!Digits(text, pos, 2, hours)) return false;
    // Minutes are optional only at the very end: "+01" gives 1 h, while "+01:30" and "+0130" both
    // give 90 min, because the colon is skipped when it is present.
    if (pos < text.size()) {
        Char(text, pos, ':');
        if (!Digits(text, pos, 2, minutes)) return false;
    }
    // Example: "-05:00" gives (5*60+0)*60000*-1 = -18,000,000 ms; Parse subtracts it, so 09:00 at
    // -05:00 becomes 14:00 UTC.
    if (hours > 23 || minutes > 59 || pos != text.size()) return false;
    offsetMs = (hours * 60 + minutes) * 60'000LL * (sign == '-' ? -1 : 1);
    return true;
}

bool ReadWallTime(std::string_view text, std::size_t& pos, WallTime& w) {
    if (!Digits(text, pos, 4, w.year) || !Char(text, pos, '-') || !Digits(text, pos, 2, w.month) ||
        !Char(text, pos, '-') || !Digits(text, pos, 2, w.day)) {
        return false;
    }
    // A date alone, or a date followed directly by an offset, stops here with the clock at
    // 00:00:00.000.
    if (pos == text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return true;
    ++pos;
    if (!Digits(text, pos, 2, w.hour) || !Char(text, pos, ':') || !Digits(text, pos, 2, w.minute)) return false;
    // Seconds and the fraction are optional; a part that is missing stays 0.
    if (!Char(text, pos, ':')) return true;
    if (!Digits(text, pos, 2, w.second)) return false;
    if (!Char(text, pos, '.') && !Char(text, pos, ',')) return true;
    // Milliseconds from the first three digits of the fraction; the rest are read and dropped.
    int scale = 100, digit = 0;
    const std::size_t first = pos;
    // scale runs 100, 10, 1, then 0, so ".5" gives 500 and ".123456" gives 123.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        Digits(text, pos, 1, digit);
        w.millis += digit * scale;
        scale /= 10;
    }
    // A separator with no digit after it fails the parse.
    return pos != first;
}

std::optional<std::int64_t> UtcOfWall(const WallTime& w) {
    const year_month_day date{year{w.year}, month{static_cast<unsigned>(w.month)}, day{static_cast<unsigned>(w.day)}};
    // date.ok() rejects dates such as 2026-02-30 or month 13; second 60 is let through and adds
    // 60,000 ms, so it reads as the next minute's first second.
    if (!date.ok() || w.hour > 23 || w.minute > 59 || w.second > 60) return std::nullopt;
    const auto dayMs = static_cast<std::int64_t>(sys_days(date).time_since_epoch().count()) * kMsPerDay;
    return dayMs + ((w.hour * 60LL + w.minute) * 60 + w.second) * 1000 + w.millis;
}

// The wall time read in the machine's time zone (mktime decides what a time in a
// daylight-saving change means).
std::optional<std::int64_t> UtcOfLocalWall(const WallTime& w) {
    std::tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime works in whole seconds, so the fraction is added afterwards.
    return static_cast<std::int64_t>(t) * 1000 + w.millis;
}

std::optional<std::int64_t> Parse(std::string_view text, bool local) {
    WallTime w;
    std::size_t pos = 0;
    if (!ReadWallTime(text, pos, w)) return std::nullopt;
    // The fields are checked here even for local text, so mktime never receives a date such as
    // February 30, which it would roll over.
    const auto asUtc = UtcOfWall(w);
    if (!asUtc) return std::nullopt;
    // Only text without an offset is read in local time; a written offset always decides.
    if (pos == text.size()) return local ? UtcOfLocalWall(w) : asUtc;
    std::int64_t offsetMs = 0;
    if (!Offset(text, pos, offsetMs)) return std::nullopt;
    return *asUtc - offsetMs;
}

}  // namespace

std::optional<std::int64_t> ParseTime(std::string_view text, bool local) { return Parse(text, local); }

// Record times ignore the local setting: without an offset they are UTC.
std::optional<std::int64_t> ParseRecordTime(std::string_view text) { return Parse(text, false); }

std::int64_t ReportClock::OffsetMs(std::int64_t utcMs) {
    if (!local_) return 0;
    // Quarter-hour index at 900,000 ms each: utcMs 1,800,000 gives 2 and utcMs -1 gives -1, so two
    // times share the cached offset only within the same aligned quarter hour.
    const std::int64_t quarter = FloorDiv(utcMs, kMsPerHour / 4);
    if (quarter == cachedQuarter_) return cachedOffset_;
    // The local wall time of this instant, read as if it were UTC, minus the instant.
    const auto t = static_cast<std::time_t>(FloorDiv(utcMs, 1000));
    // localtime works to whole seconds and returns shared static storage, so its fields are copied
    // out at once.
    const std::tm* tm = std::localtime(&t);
    std::int64_t offset = 0;
    if (tm) {
        const WallTime w{tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, 0};
        const auto wall = UtcOfWall(w);
        // Example: at UTC+1, t of 09:00:00 UTC yields a wall time of 10:00:00, which read as UTC
        // is 3,600,000 ms more than t. When localtime or the conversion fails the offset is 0, and
        // that 0 is cached too.
        if (wall) offset = *wall - static_cast<std::int64_t>(t) * 1000;
    }
    cachedQuarter_ = quarter;
    cachedOffset_ = offset;
    return offset;
}

std::string DayText(std::int64_t day) {
    const year_month_day date{sys_days{days{day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string HourText(std::int64_t hour) {
    char text[8];
    // FloorDiv keeps hours before 1970 in range: hour -1 gives day -1 and hour 23, so "1969-12-31
    // 23:00".
    std::snprintf(text, sizeof text, " %02d:00", static_cast<int>(hour - ReportClock::FloorDiv(hour, 24) * 24));
    return DayText(ReportClock::FloorDiv(hour, 24)) + text;
}

std::string TimeText(std::int64_t utcMs, std::int64_t offsetMs) {
    const std::int64_t wall = utcMs + offsetMs;
    // Day and time of day come from the shifted wall time, so the printed clock is the local one
    // when offsetMs is non-zero; FloorDiv keeps inDay within 0..kMsPerDay-1 even for negative
    // values.
    const std::int64_t day = ReportClock::FloorDiv(wall, kMsPerDay);
    const std::int64_t inDay = wall - day * kMsPerDay;
    char clock[40];
    std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d.%03d", static_cast<int>(inDay / kMsPerHour),
                  static_cast<int>(inDay / 60'000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    std::string text = DayText(day) + clock;
    if (offsetMs == 0) return text + "Z";
    // The zone is printed in whole minutes from the offset's magnitude: -18,000,000 gives 300 min,
    // shown as "-05:00".
    const std::int64_t minutes = (offsetMs < 0 ? -offsetMs : offsetMs) / 60'000;
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offsetMs < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return text + zone;
}

}  // namespace vt::report
