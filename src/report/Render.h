#pragma once
// The three views of a Summary: a text table for the terminal, one JSON object for
// programs (its fields are the `report` event of docs/cli-events.schema.json), and one
// self-contained HTML page with charts.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "report/Summary.h"

namespace vt::report {

void WriteTextReport(const Summary& summary, std::ostream& out);

// `generatedMs`: when the report was made, UTC.
nlohmann::ordered_json SummaryJson(const Summary& summary, std::int64_t generatedMs);

std::string HtmlReport(const Summary& summary, std::int64_t generatedMs);

// What the views share: how a count, a yield, a duration and a missing name read.
namespace shown {
enum class Kind { Device, Adapter, Host };
// The name as given, or what a record without one stands for.
std::string Name(Kind kind, std::string_view name);
std::string Count(std::uint64_t n);                  // 1,234,567
std::string Percent(std::optional<double> share);    // 93.2 %, or - without units
std::string Seconds(std::int64_t ms);                // 31.520 s
std::string Decimal(double value, int places);       // 12.3
std::string ClockName(bool local);                   // UTC or local time
}  // namespace shown

}  // namespace vt::report
