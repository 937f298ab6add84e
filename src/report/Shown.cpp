/*
 * Formats names, counts, shares, durations and decimals the same way for every report view.
 */
#include <cstdio>

#include "report/Render.h"

namespace vt::report::shown {

std::string Name(Kind kind, std::string_view name) {
    if (!name.empty()) return std::string(name);
    switch (kind) {
    case Kind::Device: return "(not identified)";
    case Kind::Adapter: return "(no adapter)";
    case Kind::Host: return "(no host)";
    }
    // Reached only by a Kind value outside the enumerators.
    return "-";
}

std::string Count(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Inserts from the right every three digits: "1234567" gets a comma at 4, then at 1, giving
    // "1,234,567".
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string Decimal(double value, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

std::string Percent(std::optional<double> share) {
    if (!share) return "-";
    return Decimal(*share * 100, 1) + " %";
}

// 31520 ms becomes "31.520 s".
std::string Seconds(std::int64_t ms) { return Decimal(static_cast<double>(ms) / 1000, 3) + " s"; }

std::string ClockName(bool local) { return local ? "local time" : "UTC"; }

}  // namespace vt::report::shown
