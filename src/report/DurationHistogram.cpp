/*
 * Counts durations per bucket in a vector that grows only up to the highest bucket used, and
 * answers percentiles by walking those counts in order. BucketOf maps a duration to its index, and
 * LowestOf maps an index back to the smallest duration it holds.
 */
#include "report/DurationHistogram.h"

#include <algorithm>
#include <bit>

namespace vt::report {
namespace {

constexpr int kExactBits = 16;                                   // exact below 2^16 ms
constexpr std::uint64_t kExact = std::uint64_t{1} << kExactBits;  // buckets of one ms each
constexpr std::uint64_t kPerOctave = kExact / 2;                  // buckets per doubling above
constexpr std::int64_t kLongest = std::int64_t{1} << 40;

}  // namespace

std::size_t DurationHistogram::BucketOf(std::int64_t durationMs) {
    const auto ms = static_cast<std::uint64_t>(std::clamp<std::int64_t>(durationMs, 0, kLongest - 1));
    if (ms < kExact) return ms;
    const int shift = std::bit_width(ms) - kExactBits;  // 1 for [2^16, 2^17), ...
    // Example: 100,000 ms has bit width 17, so shift is 1 and the index is 65,536 + 0 + (50,000 -
    // 32,768) = 82,768. LowestOf(82,768) gives back 100,000, and 100,001 shares that bucket.
    return kExact + static_cast<std::uint64_t>(shift - 1) * kPerOctave + ((ms >> shift) - kPerOctave);
}

std::int64_t DurationHistogram::LowestOf(std::size_t bucket) {
    if (bucket < kExact) return static_cast<std::int64_t>(bucket);
    const std::uint64_t above = bucket - kExact;
    const std::uint64_t shift = above / kPerOctave + 1;
    return static_cast<std::int64_t>((kPerOctave + above % kPerOctave) << shift);
}

void DurationHistogram::Add(std::int64_t durationMs) {
    const std::size_t bucket = BucketOf(durationMs);
    if (bucket >= buckets_.size()) buckets_.resize(bucket + 1);
    ++buckets_[bucket];
    ++count_;
}

std::int64_t DurationHistogram::Percentile(int percent) const {
    if (count_ == 0) return 0;
    // ceil(count * percent / 100), at least 1
    const std::uint64_t rank = std::max<std::uint64_t>(1, (count_ * static_cast<std::uint64_t>(percent) + 99) / 100);
    std::uint64_t seen = 0;
    for (std::size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
        seen += buckets_[bucket];
        if (seen >= rank) return LowestOf(bucket);
    }
    // Reached only when rank exceeds the count, as for a percent above 100.
    return LowestOf(buckets_.size() - 1);
}

}  // namespace vt::report
