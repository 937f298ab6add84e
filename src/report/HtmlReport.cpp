// The report as one HTML page that loads nothing: its style inline, its charts inline
// SVG, each chart with a title and a description for screen readers and followed by
// the table of its numbers, so the page reads the same without pictures or scripts
// (it has none).

#include <algorithm>
#include <vector>

#include "report/Render.h"

namespace vt::report {
namespace {

// Escapes the five characters that can end text or a single- or double-quoted attribute. Every
// other byte, multibyte UTF-8 included, passes through unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A label that fits its place in a chart; the whole text stays in the title and table.
std::string Clipped(const std::string& text, std::size_t longest) {
    if (text.size() <= longest) return text;
    // The length counts bytes, not characters. Starting one byte short of longest, cut backs over
    // continuation bytes (10xxxxxx) so it lands on a character's first byte. A 120-byte label
    // clipped to 90 keeps at most 89 bytes, plus the appended three-byte marker.
    std::size_t cut = longest - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return text.substr(0, cut) + "\xE2\x80\xA6";
}

// Every SVG coordinate and size goes through this, with one decimal place.
std::string Px(double value) { return shown::Decimal(value, 1); }

// This is the page's only style. The Content-Security-Policy set in HtmlReport allows inline style
// and loads nothing else, so these rules have to stay here.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 2em auto; max-width: 64em; padding: 0 1em; color: #1a1a1a; background: #fff; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 2em; border-bottom: 1px solid #ccc; padding-bottom: 0.2em; }
p.meta { color: #555; margin-top: 0; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { padding: 0.25em 0.8em; border-bottom: 1px solid #e4e4e4; text-align: right; vertical-align: top; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; }
td.reason { text-align: left; white-space: normal; }
table.summary th { text-align: left; font-weight: normal; color: #444; }
table.summary td { font-weight: bold; }
svg { display: block; max-width: 100%; height: auto; font-size: 13px; }
svg text { fill: #1a1a1a; }
.axis { stroke: #888; stroke-width: 1; }
.grid { stroke: #e4e4e4; stroke-width: 1; }
.bar-ok { fill: #2a7ab8; }
.bar-fail { fill: #c0392b; }
.track { fill: #eef1f4; }
details { margin: 0.5em 0 1em; }
summary { cursor: pointer; color: #2a5d8a; }
ul.legend { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 0.3em 1.5em; }
ul.legend svg { display: inline; vertical-align: middle; margin-right: 0.4em; }
@media print { details { display: block; } }
)";

// Series colours, told apart by their dashes too.
constexpr const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#d62728", "#8c564b", "#e377c2", "#7f7f7f"};
// The empty first entry means a solid line, and SeriesDash adds no attribute for it.
constexpr const char* kDashes[] = {"", "6 3", "2 2", "8 3 2 3"};

// Colours cycle every 8 series, and the dash changes once per full cycle. Series 10 gets colour 2
// with dash "6 3", and series 32 repeats the look of series 0.
std::string SeriesColour(std::size_t index) { return kColours[index % std::size(kColours)]; }
std::string SeriesDash(std::size_t index) {
    const std::string dash = kDashes[(index / std::size(kColours)) % std::size(kDashes)];
    return dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"";
}

// At most seven hours to label on the time axis, on a round step of the clock.
std::vector<std::int64_t> HourTicks(std::int64_t first, std::int64_t last) {
    // Picks the smallest of 1, 2, 3, 6 and 12 hours that gives at most six steps across the span,
    // otherwise a whole number of days. A 20-hour span gets step 3 (20 / 3 = 6), while a 100-hour
    // span gets step 24, because 100 / 12 = 8 steps is too many.
    std::int64_t step = 24 * ((last - first) / (24 * 6) + 1);
    for (const std::int64_t round : {1, 2, 3, 6, 12}) {
        if ((last - first) / round <= 6) {
            step = round;
            break;
        }
    }
    std::vector<std::int64_t> ticks;
    for (std::int64_t hour = ReportClock::FloorDiv(first + step - 1, step) * step; hour <= last; hour += step) {
        ticks.push_back(hour);
    }
    // An empty tick list falls back to the first hour, so the axis always carries a label.
    if (ticks.empty()) ticks.push_back(first);
    return ticks;
}

// Accumulates the page text. Heading, Row and Label escape what they are given, but Add appends it
// as is, so text passed to Add must already be escaped or be fixed markup.
class Page {
public:
    std::string text;

    void Add(std::string_view part) { text += part; }
    void Heading(std::string_view title) { text += "<h2>" + Escape(title) + "</h2>\n"; }
    void Row(const std::vector<std::string>& cells, bool head = false) {
        // head selects th cells, for a header row.
        const char* cell = head ? "th" : "td";
        text += "<tr>";
        for (const auto& c : cells) text += std::string("<") + cell + ">" + Escape(c) + "</" + cell + ">";
        text += "</tr>\n";
    }
    // An SVG chart: `id` names its title and description for assistive technology.
    void OpenChart(std::string_view id, double width, double height, std::string_view title, std::string_view desc) {
        // viewBox and width/height use the same numbers, so one unit is one pixel until CSS scales
        // the svg down. The callers give each chart its own id: hours, devices or reasons.
        text += "<svg role=\"img\" viewBox=\"0 0 " + Px(width) + " " + Px(height) + "\" width=\"" + Px(width) +
                "\" height=\"" + Px(height) + "\" aria-labelledby=\"" + std::string(id) + "-title " + std::string(id) +
                "-desc\">\n<title id=\"" + std::string(id) + "-title\">" + Escape(title) + "</title>\n<desc id=\"" +
                std::string(id) + "-desc\">" + Escape(desc) + "</desc>\n";
    }
    void Label(double x, double y, std::string_view words, std::string_view anchor = "start") {
        text += "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + std::string(anchor) + "\">" +
                Escape(words) + "</text>\n";
    }
};

// Cells follow the order of CountsTable's header row: name, units, OK, failed, partly written,
// yield.
std::vector<std::string> CountsCells(std::string name, const UnitCounts& c) {
    return {std::move(name), shown::Count(c.units), shown::Count(c.ok), shown::Count(c.failed),
            shown::Count(c.partial), shown::Percent(c.Yield())};
}

void CountsTable(Page& page, std::string_view column, const std::vector<std::vector<std::string>>& rows) {
    page.Add("<table>\n");
    page.Row({std::string(column), "Units", "OK", "Failed", "Partly written", "Yield"}, true);
    for (const auto& row : rows) page.Row(row);
    page.Add("</table>\n");
}

std::vector<std::vector<std::string>> GroupRows(const std::map<std::string, UnitCounts, std::less<>>& groups,
                                                shown::Kind kind) {
    // Rows follow the map's order of raw names, whatever shown::Name displays for them.
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, counts] : groups) rows.push_back(CountsCells(shown::Name(kind, name), counts));
    return rows;
}

void SummaryTable(Page& page, const Summary& s) {
    page.Heading("Summary");
    page.Add("<table class=\"summary\">\n");
    const UnitCounts& t = s.total;
    page.Row({"Units flashed", shown::Count(t.units)});
    page.Row({"OK", shown::Count(t.ok)});
    page.Row({"Failed (left unchanged)", shown::Count(t.failed)});
    page.Row({"Partly written", shown::Count(t.partial)});
    page.Row({"Yield", shown::Percent(t.Yield())});
    for (const auto& [operation, runs] : s.otherRuns) {
        page.Row({"Other runs: " + operation,
                  shown::Count(runs.runs) + " (" + shown::Count(runs.succeeded) + " succeeded)"});
    }
    // The duration rows appear only when some unit has a duration, since Percentile returns 0 when
    // there are none.
    if (s.durations.Count()) {
        page.Row({"Flash duration, median (units written)", shown::Seconds(s.durations.Percentile(50))});
        page.Row({"Flash duration, 95th percentile", shown::Seconds(s.durations.Percentile(95))});
    }
    // Both throughput rows appear only when BusiestHour yields an hour and its unit count.
    if (const auto busiest = s.BusiestHour()) {
        page.Row({"Units per hour (over " + shown::Count(s.ActiveHours()) +
                      (s.ActiveHours() == 1 ? " hour" : " hours") + " with units)",
                  shown::Decimal(*s.UnitsPerActiveHour(), 1)});
        page.Row({"Busiest hour: " + HourText(busiest->first) + " " + shown::ClockName(s.local),
                  shown::Count(busiest->second) + " units"});
    }
    page.Row({"Run records", shown::Count(s.records)});
    page.Row({"Skipped lines (damaged or not run records)", shown::Count(s.skippedLines)});
    // This row appears only when some records fell outside the window.
    if (s.outsideWindow) page.Row({"Run records outside --since/--until", shown::Count(s.outsideWindow)});
    page.Add("</table>\n");
}

std::string BenchName(const Bench& bench) {
    return shown::Name(shown::Kind::Host, bench.first) + " / " + shown::Name(shown::Kind::Adapter, bench.second);
}

// Units per hour, one line per bench, over every hour from the first unit's to the last's.
void HourChart(Page& page, const Summary& s) {
    page.Heading("Units per hour, by host and adapter (" + shown::ClockName(s.local) + ")");
    if (s.unitsByHour.empty()) {
        page.Add("<p>No units.</p>\n");
        return;
    }
    // The first and last keys of unitsByHour bound the time axis.
    const std::int64_t first = s.unitsByHour.begin()->first;
    const std::int64_t last = s.unitsByHour.rbegin()->first;
    // most starts at 1, so y never divides by zero, even when every count is zero.
    std::uint64_t most = 1;
    for (const auto& [bench, hours] : s.unitsByBenchHour) {
        for (const auto& [hour, units] : hours) most = std::max(most, units);
    }
    // The left margin of 64 holds the count labels, the right margin is 64, and 45 below holds the
    // hour labels and the axis title, making the svg 928 by 280.
    const double left = 64, top = 15, plotW = 800, plotH = 220, width = left + plotW + 64, height = top + plotH + 45;
    const double span = static_cast<double>(std::max<std::int64_t>(1, last - first));
    // With a single hour, span is forced to 1 and every point sits mid-plot, so nothing divides by
    // zero.
    auto x = [&](std::int64_t hour) { return left + (last == first ? plotW / 2 : plotW * static_cast<double>(hour - first) / span); };
    // Counts rise from the baseline at top + plotH. With most = 40, a count of 10 sits at 15 + 220
    // - 55 = 180.
    auto y = [&](std::uint64_t units) { return top + plotH - plotH * static_cast<double>(units) / static_cast<double>(most); };
    page.OpenChart("hours", width, height, "Units per hour by host and adapter",
                   "Units flashed in each hour from " + HourText(first) + " to " + HourText(last) + ", one line per " +
                       "host and adapter; the table below holds the same numbers.");
    for (const std::uint64_t tick : {std::uint64_t{0}, most / 2, most}) {
        page.Add("<line class=\"grid\" x1=\"" + Px(left) + "\" x2=\"" + Px(left + plotW) + "\" y1=\"" + Px(y(tick)) +
                 "\" y2=\"" + Px(y(tick)) + "\"/>\n");
        page.Label(left - 6, y(tick) + 4, shown::Count(tick), "end");
    }
    page.Add("<line class=\"axis\" x1=\"" + Px(left) + "\" x2=\"" + Px(left + plotW) + "\" y1=\"" + Px(top + plotH) +
             "\" y2=\"" + Px(top + plotH) + "\"/>\n");
    for (const std::int64_t hour : HourTicks(first, last)) {
        page.Add("<line class=\"axis\" x1=\"" + Px(x(hour)) + "\" x2=\"" + Px(x(hour)) + "\" y1=\"" +
                 Px(top + plotH) + "\" y2=\"" + Px(top + plotH + 5) + "\"/>\n");
        page.Label(x(hour), top + plotH + 18, HourText(hour), "middle");
    }
    page.Label(left + plotW / 2, top + plotH + 38, "hour (" + shown::ClockName(s.local) + ")", "middle");
    const bool dots = last - first <= 24 * 7;  // a dot with its title for each hour, where they fit
    std::size_t index = 0;
    for (const auto& [bench, hours] : s.unitsByBenchHour) {
        // Colour and dash come from the series' position, the same index the legend uses below.
        const std::string colour = SeriesColour(index);
        const std::string dash = SeriesDash(index);
        ++index;
        std::uint64_t units = 0;
        for (const auto& h : hours) units += h.second;
        std::string points;
        // Every hour from first to last gets a point, with 0 where the bench had no units, so idle
        // hours drop to the baseline instead of being bridged.
        for (std::int64_t hour = first; hour <= last; ++hour) {
            const auto found = hours.find(hour);
            points += Px(x(hour)) + "," + Px(y(found == hours.end() ? 0 : found->second)) + " ";
        }
        // The group's title gives the line a name for assistive technology: the bench and its
        // total units.
        page.Add("<g><title>" + Escape(BenchName(bench)) + ": " + shown::Count(units) + " units</title>\n");
        page.Add("<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"" + dash + " points=\"" + points +
                 "\"/>\n");
        for (const auto& [hour, n] : hours) {
            // With dots off, this loop ends at once and the line alone carries the data.
            if (!dots) break;
            page.Add("<circle cx=\"" + Px(x(hour)) + "\" cy=\"" + Px(y(n)) + "\" r=\"3\" fill=\"" + colour +
                     "\"><title>" + Escape(BenchName(bench) + ", " + HourText(hour) + ": " + shown::Count(n) +
                                           " units") +
                     "</title></circle>\n");
        }
        page.Add("</g>\n");
    }
    page.Add("</svg>\n<ul class=\"legend\">\n");
    // Restarting the index walks unitsByBenchHour in the same order as the lines, so each legend
    // swatch matches its series.
    index = 0;
    for (const auto& entry : s.unitsByBenchHour) {
        page.Add("<li><svg width=\"28\" height=\"8\" aria-hidden=\"true\"><line x1=\"0\" x2=\"28\" y1=\"4\" y2=\"4\" stroke=\"" +
                 SeriesColour(index) + "\" stroke-width=\"3\"" + SeriesDash(index) + "/></svg>" +
                 Escape(BenchName(entry.first)) + "</li>\n");
        ++index;
    }
    page.Add("</ul>\n<details><summary>Units per hour as a table</summary>\n<table>\n");
    std::vector<std::string> head{"Hour"};
    for (const auto& entry : s.unitsByBenchHour) head.push_back(BenchName(entry.first));
    page.Row(head, true);
    // Unlike the chart, the table has a row only for the hours in unitsByHour, with 0 for any
    // bench that had no units in that hour.
    for (const auto& [hour, total] : s.unitsByHour) {
        std::vector<std::string> row{HourText(hour)};
        for (const auto& entry : s.unitsByBenchHour) {
            const auto found = entry.second.find(hour);
            row.push_back(shown::Count(found == entry.second.end() ? 0 : found->second));
        }
        page.Row(row);
    }
    page.Add("</table>\n</details>\n");
}

// One horizontal bar per row: a label over a track, the bar's share of it, a value after.
struct Bar {
    // fraction is clamped to 0 to 1 when drawn, and title becomes the row group's name for
    // assistive technology.
    std::string label;
    double fraction;  // 0 to 1
    std::string value;
    std::string title;
};

void BarChart(Page& page, std::string_view id, std::string_view title, std::string_view desc,
              const std::vector<Bar>& bars, const char* barClass) {
    // Each bar takes 40 units of height: the label baseline at y+13, a 14-high track from y+18,
    // and the value baseline at y+30 beside the track. The chart adds 10 more, so 3 bars give a
    // height of 130.
    const double left = 10, track = 620, rowH = 40, width = left + track + 200;
    page.OpenChart(id, width, rowH * static_cast<double>(bars.size()) + 10, title, desc);
    double y = 5;
    for (const auto& bar : bars) {
        page.Add("<g><title>" + Escape(bar.title) + "</title>\n");
        // Labels are clipped at 90 bytes, while the full text stays in the group's title.
        page.Label(left, y + 13, Clipped(bar.label, 90));
        page.Add("<rect class=\"track\" x=\"" + Px(left) + "\" y=\"" + Px(y + 18) + "\" width=\"" + Px(track) +
                 "\" height=\"14\"/>\n");
        page.Add("<rect class=\"" + std::string(barClass) + "\" x=\"" + Px(left) + "\" y=\"" + Px(y + 18) +
                 "\" width=\"" + Px(track * std::clamp(bar.fraction, 0.0, 1.0)) + "\" height=\"14\"/>\n");
        page.Label(left + track + 8, y + 30, bar.value);
        page.Add("</g>\n");
        y += rowH;
    }
    page.Add("</svg>\n");
}

void DeviceChart(Page& page, const Summary& s) {
    page.Heading("Yield by device");
    if (s.byDevice.empty()) {
        page.Add("<p>No units.</p>\n");
        return;
    }
    std::vector<Bar> bars;
    for (const auto& [name, c] : s.byDevice) {
        const std::string shownName = shown::Name(shown::Kind::Device, name);
        // A device with no yield draws an empty bar, while its value text comes from
        // shown::Percent of the empty optional.
        bars.push_back({shownName, c.Yield().value_or(0),
                        shown::Percent(c.Yield()) + " of " + shown::Count(c.units),
                        shownName + ": " + shown::Count(c.ok) + " of " + shown::Count(c.units) + " units ok, yield " +
                            shown::Percent(c.Yield())});
    }
    BarChart(page, "devices", "Yield by device", "The share of units written whole, per device; the table below holds the numbers.",
             bars, "bar-ok");
    CountsTable(page, "Device", GroupRows(s.byDevice, shown::Kind::Device));
}

void ReasonChart(Page& page, const Summary& s) {
    page.Heading("Failure reasons");
    // ranked is taken as most frequent first, since its front supplies the full-length bar.
    const auto ranked = s.RankedReasons();
    if (ranked.empty()) {
        page.Add("<p>No unit failed.</p>\n");
        return;
    }
    constexpr std::size_t kCharted = 20;
    std::vector<Bar> bars;
    for (const auto& [text, count] : ranked) {
        // Only the first 20 reasons are charted; the table below lists every one.
        if (bars.size() == kCharted) break;
        const std::string share = shown::Percent(static_cast<double>(count) / static_cast<double>(s.NotOk()));
        const std::string reason = text.empty() ? "(no text)" : text;
        // Bars scale against the top reason, not against all failures: counts of 30 and 15 draw a
        // full bar and a half bar. The share text is count over NotOk().
        bars.push_back({reason, static_cast<double>(count) / static_cast<double>(ranked.front().second),
                        shown::Count(count) + " (" + share + ")",
                        reason + ": " + shown::Count(count) + " units, " + share + " of those not ok"});
    }
    BarChart(page, "reasons", "Failure reasons, most frequent first",
             "Units that failed or were partly written, by the reason their record gives, ranked by count" +
                 std::string(ranked.size() > kCharted ? " (the first 20)" : "") + "; the table below holds them all.",
             bars, "bar-fail");
    page.Add("<table>\n");
    page.Row({"Reason", "Units", "Share"}, true);
    for (const auto& [text, count] : ranked) {
        // The row is written out here instead of with Row so the first cell can take class reason,
        // which lets long reasons wrap.
        page.Add("<tr><td class=\"reason\">" + Escape(text.empty() ? "(no text)" : text) + "</td><td>" +
                 shown::Count(count) + "</td><td>" +
                 shown::Percent(static_cast<double>(count) / static_cast<double>(s.NotOk())) + "</td></tr>\n");
    }
    page.Add("</table>\n");
}

void Breakdowns(Page& page, const Summary& s) {
    // With no units, all three breakdowns are left out.
    if (s.total.units == 0) return;
    page.Heading("By adapter");
    CountsTable(page, "Adapter", GroupRows(s.byAdapter, shown::Kind::Adapter));
    page.Heading("By host");
    CountsTable(page, "Host", GroupRows(s.byHost, shown::Kind::Host));
    page.Heading("By day (" + shown::ClockName(s.local) + ")");
    std::vector<std::vector<std::string>> days;
    for (const auto& [day, counts] : s.byDay) days.push_back(CountsCells(DayText(day), counts));
    CountsTable(page, "Day", days);
}

std::string MetaLine(const Summary& s, std::int64_t generatedMs) {
    // Built as plain text; HtmlReport escapes the whole line once.
    std::string meta = shown::Count(s.files) + (s.files == 1 ? " log file, " : " log files, ") +
                       shown::Count(s.lines) + " lines";
    if (s.firstMs) meta += ", records from " + TimeText(*s.firstMs) + " to " + TimeText(*s.lastMs);
    if (s.window.sinceMs) meta += "; since " + TimeText(*s.window.sinceMs);
    if (s.window.untilMs) meta += "; until " + TimeText(*s.window.untilMs);
    return meta + ". Hours and days in " + shown::ClockName(s.local) + ". Made " + TimeText(generatedMs) + ".";
}

}  // namespace

std::string HtmlReport(const Summary& s, std::int64_t generatedMs) {
    Page page;
    // The Content-Security-Policy lets the page load nothing from any source and allows only
    // inline style.
    page.Add("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>Run report</title>\n<style>");
    page.Add(kStyle);
    page.Add("</style>\n</head>\n<body>\n<h1>Run report</h1>\n<p class=\"meta\">" + Escape(MetaLine(s, generatedMs)) +
             "</p>\n");
    // Sections in page order; each one writes its own heading.
    SummaryTable(page, s);
    HourChart(page, s);
    DeviceChart(page, s);
    ReasonChart(page, s);
    Breakdowns(page, s);
    page.Add("</body>\n</html>\n");
    // Moves the text out instead of copying the whole page.
    return std::move(page.text);
}

}  // namespace vt::report
