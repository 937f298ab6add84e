/*
 * Writes a Summary as plain-text tables for a terminal. WriteTextReport always writes the header
 * and totals. When there are units, it adds the device, adapter, host and day breakdowns and, when
 * any exist, the failure reasons. The breakdowns share WriteTable, which sizes each column to its
 * widest cell across the header row and the data rows.
 */
#include <algorithm>
#include <vector>

#include "report/Render.h"

namespace vt::report {
namespace {

using Row = std::vector<std::string>;

// Columns padded to their widest cell; the first left-aligned, the others right.
void WriteTable(const std::vector<Row>& rows, std::ostream& out) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length, so the widths grow to the longest row.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto& row : rows) {
        // One leading space plus two before each cell indents every line by three.
        std::string line = " ";
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string pad(widths[i] - row[i].size(), ' ');
            // A first column that is also the last gets no padding, so no trailing spaces are
            // written. Other cells are right-aligned: with width 5, "12" becomes "   12".
            line += "  " + (i == 0 ? row[i] + (i + 1 == row.size() ? "" : pad) : pad + row[i]);
        }
        out << line << '\n';
    }
}

Row CountsRow(std::string name, const UnitCounts& c) {
    return {std::move(name), shown::Count(c.units), shown::Count(c.ok), shown::Count(c.failed),
            shown::Count(c.partial), shown::Percent(c.Yield())};
}

void WriteBreakdown(std::string_view title, std::string_view column, shown::Kind kind,
                    const std::map<std::string, UnitCounts, std::less<>>& groups, std::ostream& out) {
    out << '\n' << title << '\n';
    std::vector<Row> rows{{std::string(column), "Units", "OK", "Failed", "Partial", "Yield"}};
    for (const auto& [name, counts] : groups) rows.push_back(CountsRow(shown::Name(kind, name), counts));
    WriteTable(rows, out);
}

void WriteHeader(const Summary& s, std::ostream& out) {
    out << "Run report: " << shown::Count(s.files) << (s.files == 1 ? " file, " : " files, ")
        << shown::Count(s.lines) << " lines, " << shown::Count(s.records) << " run records";
    if (s.firstMs) {
        // firstMs and lastMs are set together by AddRecord, so lastMs is present here.
        out << ", " << TimeText(*s.firstMs) << " to " << TimeText(*s.lastMs);
    }
    out << '\n';
    if (s.skippedLines) out << "Skipped lines: " << shown::Count(s.skippedLines) << " (damaged or not run records)\n";
    if (s.outsideWindow) out << "Outside --since/--until: " << shown::Count(s.outsideWindow) << " run records\n";
}

void WriteTotals(const Summary& s, std::ostream& out) {
    const UnitCounts& t = s.total;
    out << "\nUnits: " << shown::Count(t.units) << "  ok " << shown::Count(t.ok) << "  failed "
        << shown::Count(t.failed) << "  partly written " << shown::Count(t.partial) << "  yield "
        << shown::Percent(t.Yield()) << '\n';
    if (!s.otherRuns.empty()) {
        out << "Other runs:";
        for (const auto& [operation, runs] : s.otherRuns) {
            out << "  " << operation << ' ' << shown::Count(runs.runs) << " (" << shown::Count(runs.succeeded)
                << " succeeded)";
        }
        out << '\n';
    }
    if (s.durations.Count()) {
        out << "Flash duration of the " << shown::Count(s.durations.Count()) << " units written: median "
            << shown::Seconds(s.durations.Percentile(50)) << ", 95th percentile "
            << shown::Seconds(s.durations.Percentile(95)) << '\n';
    }
    if (const auto busiest = s.BusiestHour()) {
        // BusiestHour is present only when unitsByHour is non-empty, and then UnitsPerActiveHour
        // has a value too.
        out << "Units per hour: " << shown::Decimal(*s.UnitsPerActiveHour(), 1) << " over "
            << shown::Count(s.ActiveHours()) << (s.ActiveHours() == 1 ? " hour" : " hours")
            << " with units; busiest hour " << HourText(busiest->first) << ' '
            << shown::ClockName(s.local) << ": " << shown::Count(busiest->second) << " units\n";
    }
}

void WriteDays(const Summary& s, std::ostream& out) {
    out << "\nBy day (" << shown::ClockName(s.local) << ")\n";
    std::vector<Row> rows{{"Day", "Units", "OK", "Failed", "Partial", "Yield"}};
    for (const auto& [day, counts] : s.byDay) rows.push_back(CountsRow(DayText(day), counts));
    WriteTable(rows, out);
}

// Count and share right-aligned, then the reason unpadded: it may be long.
void WriteReasons(const Summary& s, std::ostream& out) {
    out << "\nFailure reasons\n";
    const auto ranked = s.RankedReasons();
    // Callers reach this only with reasons, so front() exists. It holds the largest count, so its
    // text is the widest, and the column is at least 5 wide to fit "Units".
    const std::size_t width = std::max<std::size_t>(5, shown::Count(ranked.front().second).size());
    out << "   " << std::string(width - 5, ' ') << "Units    Share  Reason\n";
    for (const auto& [text, count] : ranked) {
        const std::string units = shown::Count(count);
        // Every reason came from a unit not written whole, so NotOk is at least this count and
        // never zero here.
        const std::string share = shown::Percent(static_cast<double>(count) / static_cast<double>(s.NotOk()));
        // The share is padded to 7 characters, the width of "100.0 %".
        out << "   " << std::string(width - units.size(), ' ') << units << "  " << std::string(7 - share.size(), ' ')
            << share << "  " << (text.empty() ? "(no text)" : text) << '\n';
    }
}

}  // namespace

void WriteTextReport(const Summary& s, std::ostream& out) {
    WriteHeader(s, out);
    WriteTotals(s, out);
    // Without units, the breakdowns and reasons would be empty tables, so the report stops after
    // the totals.
    if (s.total.units == 0) return;
    WriteBreakdown("By device", "Device", shown::Kind::Device, s.byDevice, out);
    WriteBreakdown("By adapter", "Adapter", shown::Kind::Adapter, s.byAdapter, out);
    WriteBreakdown("By host", "Host", shown::Kind::Host, s.byHost, out);
    WriteDays(s, out);
    if (!s.failureReasons.empty()) WriteReasons(s, out);
}

}  // namespace vt::report
