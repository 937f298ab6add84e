// The report's times: the forms --since and --until take, and the hours and days of
// the local clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "report/Times.h"

namespace vt::report {
namespace {

constexpr std::int64_t kDay = 1'797'120'000'000;  // 2026-12-13T00:00:00Z

// Offsets are subtracted to reach UTC. 09:41+01:00 is 08:41Z, 09:41-0130 is 11:11Z, and 01:00+02
// falls back to 23:00 on the day before kDay. Fractions past milliseconds are cut off (.1239 gives
// 123), and a comma works as the decimal sign. A space may replace T. Refused: a day or time out
// of range, one-digit hours, an hour without minutes, a bare decimal sign, trailing text, a
// one-digit offset, other date orders, empty text and words.
TEST(Times, ReadsTheIso8601FormsAndRefusesTheRest) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"2026-12-13", kDay},
        {"2026-12-13T09:41", kDay + 9 * kMsPerHour + 41 * 60'000},
        {"2026-12-13 09:41:07", kDay + 9 * kMsPerHour + 41 * 60'000 + 7'000},
        {"2026-12-13T09:41:07.123Z", kDay + 9 * kMsPerHour + 41 * 60'000 + 7'123},
        {"2026-12-13T09:41:07.1239Z", kDay + 9 * kMsPerHour + 41 * 60'000 + 7'123},
        {"2026-12-13T09:41:07,5", kDay + 9 * kMsPerHour + 41 * 60'000 + 7'500},
        {"2026-12-13T09:41+01:00", kDay + 8 * kMsPerHour + 41 * 60'000},
        {"2026-12-13T09:41-0130", kDay + 11 * kMsPerHour + 11 * 60'000},
        {"2026-12-13T01:00+02", kDay - kMsPerHour},
        {"1969-12-31T23:59:59.999Z", -1},
        {"2028-02-29", 1'835'395'200'000},
        {"2026-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-12-13T24:00", std::nullopt},
        {"2026-12-13T09:60", std::nullopt},
        {"2026-12-13T9:41", std::nullopt},
        {"2026-12-13T09", std::nullopt},
        {"2026-12-13T09:41:07.", std::nullopt},
        {"2026-12-13T09:41Zx", std::nullopt},
        {"2026-12-13T09:41+1", std::nullopt},
        {"13.12.2026", std::nullopt},
        {"", std::nullopt},
        {"today", std::nullopt},
    };
    // With false, a time without an offset is read as UTC.
    for (const auto& c : cases) EXPECT_EQ(ParseTime(c.text, false), c.ms) << c.text;
}

TEST(Times, ShowsHoursDaysAndTimes) {
    // The time is 09:41:07.005 on kDay.
    const std::int64_t t = kDay + 9 * kMsPerHour + 41 * 60'000 + 7'005;
    EXPECT_EQ(TimeText(t), "2026-12-13T09:41:07.005Z");
    // With a 90-minute offset, the clock time shifts from 09:41 to 11:11 and the offset is written
    // as +01:30.
    EXPECT_EQ(TimeText(t, 90 * 60'000), "2026-12-13T11:11:07.005+01:30");
    // One millisecond before the epoch shows as the last millisecond of the day before. The day
    // and millisecond parts round down, not toward zero, and DayOf(-1) below does the same.
    EXPECT_EQ(TimeText(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(HourText(ReportClock(false).HourOf(t)), "2026-12-13 09:00");
    EXPECT_EQ(DayText(ReportClock(false).DayOf(-1)), "1969-12-31");
}

#ifndef _WIN32
// A zone two hours east of UTC, without daylight saving: the same on every machine.
class LocalClock : public ::testing::Test {
protected:
    // Keeps any earlier TZ so that TearDown can restore it. POSIX TZ counts hours west, so "-2" is
    // two hours east. tzset makes the C library read the new value before the clocks use it.
    void SetUp() override {
        const char* before = std::getenv("TZ");
        saved_ = before ? std::optional<std::string>(before) : std::nullopt;
        setenv("TZ", "XXX-2", 1);
        tzset();
    }
    // Restores or removes TZ, then calls tzset so later tests run on the machine's own zone again.
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Left empty when TZ was unset before the test.
    std::optional<std::string> saved_;
};

TEST_F(LocalClock, CountsHoursAndDaysOnTheLocalClockWhenAsked) {
    const std::int64_t lateEvening = kDay + 22 * kMsPerHour + 30 * 60'000;  // 22:30Z, 00:30 local
    ReportClock utc(false), local(true);
    EXPECT_EQ(DayText(utc.DayOf(lateEvening)), "2026-12-13");
    // Adding two hours moves 22:30Z past midnight, so the local day is the next one.
    EXPECT_EQ(DayText(local.DayOf(lateEvening)), "2026-12-14");
    EXPECT_EQ(HourText(local.HourOf(lateEvening)), "2026-12-14 00:00");
    EXPECT_EQ(local.OffsetMs(lateEvening), 2 * kMsPerHour);
    // A time without an offset is read on the clock asked for.
    EXPECT_EQ(ParseTime("2026-12-14", true), kDay + 22 * kMsPerHour);
    EXPECT_EQ(ParseTime("2026-12-14", false), kDay + 24 * kMsPerHour);
    EXPECT_EQ(ParseTime("2026-12-14T00:00Z", true), kDay + 24 * kMsPerHour);
}
#endif

}  // namespace
}  // namespace vt::report
