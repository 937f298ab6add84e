/*
 * Accumulates run outcomes and prints them as two markdown-like tables and a summary. Add counts
 * each report by verdict, failures by stage and joined message, anomalies by text, and runs by
 * plan row and adapter, and tracks maxima over finished runs. Print reads these maps alongside
 * PlanRows, whose order must match the indices DrawRun stores in planRow.
 */
#include "Tally.h"

#include <iomanip>
#include <ostream>

namespace vt::campaign {

void Tally::Add(const DrawnRun& drawn, const RunReport& r) {
    ++runs_;
    ++verdicts_[r.verdict];
    if (r.verdict == Verdict::Failure) {
        std::string message;
        // Boxes are joined with " + ", so failures that show the same boxes in the same order
        // share one row; boxes A and B give "A + B".
        for (const auto& m : r.messages) message += (message.empty() ? "" : " + ") + m;
        ++failures_[{r.stage, message.empty() ? "(no message)" : message}];
    }
    if (!r.anomaly.empty()) ++anomalies_[r.anomaly];
    // at throws when planRow is not below the number of plan rows, the size plans_ was built with.
    PlanCounts& plan = plans_.at(drawn.planRow);
    ++plan.runs;
    ++plan.byAdapter[drawn.adapter];
    if (r.verdict == Verdict::Success) ++plan.success;
    if (r.verdict == Verdict::Failure) ++plan.failure;
    // Bad is counted on top of success or failure, so a success carrying an anomaly counts in both
    // columns.
    if (r.Bad()) {
        ++plan.bad;
        ++bad_;
    }
    // Hangs and crashes are left out, so the maxima describe only runs that finished.
    if (r.verdict != Verdict::Hang && r.verdict != Verdict::Crash) {
        longestVirtual_ = std::max(longestVirtual_, r.virtualSeconds);
        mostCalls_ = std::max(mostCalls_, r.driverCalls);
        mostExchanges_ = std::max(mostExchanges_, r.exchanges);
    }
}

std::uint64_t Tally::Count(Verdict verdict) const {
    const auto it = verdicts_.find(verdict);
    return it == verdicts_.end() ? 0 : it->second;
}

void Tally::Print(std::ostream& out, double elapsedSeconds, int jobs) const {
    out << "| Outcome | Stage | Message | Runs |\n|---|---|---|---:|\n";
    out << "| success, image verified in device memory | flash | | " << Count(Verdict::Success) << " |\n";
    for (const auto& [key, n] : failures_) {
        out << "| failure | " << StageName(key.first) << " | " << key.second << " | " << n << " |\n";
    }
    out << "| **false success** | flash | | " << Count(Verdict::FalseSuccess) << " |\n";
    out << "| **crash** | | | " << Count(Verdict::Crash) << " |\n";
    out << "| **hang** | | | " << Count(Verdict::Hang) << " |\n";
    // A copy, because Print is const and operator[] below inserts a zero for an absent usual
    // anomaly. Each usual one is printed in a fixed order and then erased, leaving only the others
    // for the next loop.
    auto anomalies = anomalies_;
    for (const char* usual : {"failure without a message", "failure with several messages", "success with a message",
                              "adapter left open"}) {
        out << "| **" << usual << "** | | | " << anomalies[usual] << " |\n";
        anomalies.erase(usual);
    }
    for (const auto& [what, n] : anomalies) out << "| **" << what << "** | | | " << n << " |\n";
    out << "| total | | | " << runs_ << " |\n\n";

    out << "| Plan | Keys | Runs | programmer | telemetry | serial | Success | Failure | Bad |\n"
           "|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
    const auto rows = PlanRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PlanCounts& p = plans_[i];
        std::string keys;
        for (const int k : rows[i].keys) {
            if (!keys.empty()) keys += ' ';
            keys += std::to_string(k);
        }
        // Looks up without inserting, since p is const; an adapter with no runs shows 0.
        auto adapter = [&p](const char* name) {
            const auto it = p.byAdapter.find(name);
            return it == p.byAdapter.end() ? 0 : it->second;
        };
        out << "| " << rows[i].name << " | " << keys << " | " << p.runs << " | " << adapter("programmer") << " | "
            << adapter("telemetry") << " | " << adapter("serial") << " | " << p.success << " | " << p.failure
            << " | " << p.bad << " |\n";
    }
    // Fixed notation with one decimal applies only to the doubles printed after this line.
    out << '\n' << std::fixed << std::setprecision(1);
    out << "Longest finished run: " << longestVirtual_ << " s virtual, " << mostCalls_ << " driver calls, "
        << mostExchanges_ << " exchanges.\n";
    out << runs_ << " runs in " << elapsedSeconds << " s wall clock (" << jobs << " at a time); " << bad_
        << " bad.\n";
}

}  // namespace vt::campaign
