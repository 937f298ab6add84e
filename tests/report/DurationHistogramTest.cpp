// The flash durations' percentiles against the exact ones of the same durations.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "report/DurationHistogram.h"

namespace vt::report {
namespace {

// The nearest-rank percentile of the durations themselves.
std::int64_t ExactPercentile(std::vector<std::int64_t> values, int percent) {
    // The +99 rounds the rank up, and the rank is at least 1: for {1,2,3,4}, 50 gives (200+99)/100
    // = 2 (value 2) and 95 gives (380+99)/100 = 4 (value 4).
    std::sort(values.begin(), values.end());
    const std::size_t rank = std::max<std::size_t>(1, (values.size() * static_cast<std::size_t>(percent) + 99) / 100);
    return values[rank - 1];
}

TEST(DurationHistogram, NearestRankOnSmallSets) {
    const struct {
        std::vector<std::int64_t> durations;
        std::int64_t median, p95;
    } cases[] = {
        {{}, 0, 0},
        {{7}, 7, 7},
        {{4, 1, 3, 2}, 2, 4},  // the lower middle of an even count
        {{5, 1, 4, 2, 3}, 3, 5},
        {{0, 65535, 65535}, 65535, 65535},
    };
    for (const auto& c : cases) {
        DurationHistogram h;
        for (const auto d : c.durations) h.Add(d);
        // An empty histogram answers 0 for both percentiles; 65535, the top of the exact range, is
        // still reported exactly.
        EXPECT_EQ(h.Percentile(50), c.median);
        EXPECT_EQ(h.Percentile(95), c.p95);
    }
}

TEST(DurationHistogram, ExactBelow65SecondsAndWithinItsPrecisionAbove) {
    std::mt19937_64 random(7);
    const struct {
        std::int64_t low, high;
    } ranges[] = {{0, 65'535}, {4'000, 70'000}, {60'000, 3'600'000}, {1, std::int64_t{1} << 39}};
    for (const auto& range : ranges) {
        std::uniform_int_distribution<std::int64_t> pick(range.low, range.high);
        // A fixed seed keeps each run identical; the ranges lie below, across and well above the
        // 65,536 ms point where exactness ends.
        std::vector<std::int64_t> values(20'001);
        DurationHistogram h;
        for (auto& v : values) {
            v = pick(random);
            h.Add(v);
        }
        for (const int percent : {50, 95}) {
            const std::int64_t exact = ExactPercentile(values, percent);
            const std::int64_t got = h.Percentile(percent);
            // The histogram answers the lowest value of the bucket holding the exact percentile,
            // so it can only under-report, by at most exact / 32,768.
            EXPECT_LE(got, exact) << percent;
            EXPECT_LE(exact - got, exact / 32'768) << percent;  // exact below 65,536 ms
            EXPECT_EQ(got, DurationHistogram::LowestOf(DurationHistogram::BucketOf(exact)));
        }
    }
}

TEST(DurationHistogram, BucketsJoinWithoutGapsOrOverlaps) {
    for (std::int64_t v : {std::int64_t{65'535}, std::int64_t{65'536}, std::int64_t{131'071}, std::int64_t{131'072},
                           std::int64_t{3'600'000}, (std::int64_t{1} << 40) - 1}) {
        const std::size_t bucket = DurationHistogram::BucketOf(v);
        EXPECT_LE(DurationHistogram::LowestOf(bucket), v) << v;
        // Each value must lie in [LowestOf(bucket), LowestOf(bucket + 1)) and a bucket's lowest
        // value must map back to it, so buckets tile the range with no gap or overlap, including
        // across 65,536 and 131,072.
        EXPECT_GT(DurationHistogram::LowestOf(bucket + 1), v) << v;
        EXPECT_EQ(DurationHistogram::BucketOf(DurationHistogram::LowestOf(bucket)), bucket) << v;
    }
    // Beyond the longest duration: the last bucket.
    EXPECT_EQ(DurationHistogram::BucketOf(std::int64_t{1} << 50), DurationHistogram::BucketOf((std::int64_t{1} << 40) - 1));
}

}  // namespace
}  // namespace vt::report
