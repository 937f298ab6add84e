#pragma once
// The campaign's counts: each outcome (each failure message on its own row), and the
// runs of each plan row.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "RunDraw.h"
#include "RunReport.h"

namespace vt::campaign {

class Tally {
public:
    void Add(const DrawnRun& drawn, const RunReport& report);

    std::uint64_t Runs() const { return runs_; }
    std::uint64_t Bad() const { return bad_; }
    std::uint64_t Count(Verdict verdict) const;

    // The outcome table, the plan table and the longest run, as markdown-like tables.
    void Print(std::ostream& out, double elapsedSeconds, int jobs) const;

private:
    struct PlanCounts {
        std::uint64_t runs = 0, success = 0, failure = 0, bad = 0;
        std::map<std::string, std::uint64_t> byAdapter;
    };

    std::uint64_t runs_ = 0;
    std::uint64_t bad_ = 0;
    std::map<Verdict, std::uint64_t> verdicts_;
    std::map<std::pair<Stage, std::string>, std::uint64_t> failures_;  // stage and message
    std::map<std::string, std::uint64_t> anomalies_;
    std::vector<PlanCounts> plans_ = std::vector<PlanCounts>(PlanRows().size());
    double longestVirtual_ = 0;
    std::uint64_t mostCalls_ = 0;
    std::uint32_t mostExchanges_ = 0;
};

}  // namespace vt::campaign
