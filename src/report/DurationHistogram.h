#pragma once
// Flash durations counted in fine buckets, so that the median and the 95th percentile
// of any number of units come from a structure of bounded size.
//
// Precision: a duration below 65,536 ms (about 65 s) has a bucket of its own, exact to
// the millisecond; above, a bucket spans 2^k ms where 2^(k+15) <= duration < 2^(k+16),
// so a percentile is reported within 1/32,768 of its value (within 2 ms at 2 minutes,
// 16 ms at 10 minutes), as the lowest duration of its bucket. Durations from 2^40 ms
// (35 years) on share the last bucket. The buckets grow to the longest duration seen:
// at most 852,000 counts (6.8 MB), 262,144 (2.1 MB) for any duration under an hour.

#include <cstdint>
#include <vector>

namespace vt::report {

class DurationHistogram {
public:
    void Add(std::int64_t durationMs);
    std::uint64_t Count() const { return count_; }
    // The nearest-rank percentile: the smallest duration that at least `percent` % of
    // the durations do not exceed (the median of an even count is the lower middle).
    // 0 when there is none.
    std::int64_t Percentile(int percent) const;

    static std::size_t BucketOf(std::int64_t durationMs);
    static std::int64_t LowestOf(std::size_t bucket);

private:
    std::vector<std::uint64_t> buckets_;
    std::uint64_t count_ = 0;
};

}  // namespace vt::report
