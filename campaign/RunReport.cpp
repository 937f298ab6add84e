/*
 * Converts run reports to and from a line-based text record, and names verdicts and stages.
 * Serialize writes verdict and stage first, then the messages, an optional anomaly and detail, the
 * counters and a closing "end" line. Deserialize takes these keys in any order. It rejects a
 * record that lacks a verdict, a stage or the end line, has an unknown key or a bad number, or
 * carries anything after end.
 */
#include "RunReport.h"

#include <array>
#include <charconv>
#include <utility>

namespace vt::campaign {
namespace {

// The same names serve both directions, so renaming one changes the text form and what Deserialize
// accepts.
constexpr std::array<std::pair<Verdict, std::string_view>, 5> kVerdicts{{
    {Verdict::Success, "success"},
    {Verdict::Failure, "failure"},
    {Verdict::FalseSuccess, "false success"},
    {Verdict::Hang, "hang"},
    {Verdict::Crash, "crash"},
}};
constexpr std::array<std::pair<Stage, std::string_view>, 3> kStages{{
    {Stage::Open, "open"},
    {Stage::Identify, "identify"},
    {Stage::Flash, "flash"},
}};

// Records are lines "key<TAB>value"; values never hold a line break.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (auto& ch : line) {
        // Replacing tabs too keeps the first tab on each line as the only key separator.
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    }
    return line;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // True only when the whole text is a number in T's range: "12" parses, but "12x", an empty
    // string or "-1" for an unsigned T fail.
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string_view VerdictName(Verdict verdict) {
    for (const auto& [v, name] : kVerdicts) {
        if (v == verdict) return name;
    }
    // Reached only for an enum value missing from the table.
    return "?";
}

std::string_view StageName(Stage stage) {
    for (const auto& [s, name] : kStages) {
        if (s == stage) return name;
    }
    return "?";
}

std::string Serialize(const RunReport& r) {
    std::string out;
    out += "verdict\t" + std::string(VerdictName(r.verdict)) + "\n";
    out += "stage\t" + std::string(StageName(r.stage)) + "\n";
    for (const auto& m : r.messages) out += "message\t" + OneLine(m) + "\n";
    if (!r.anomaly.empty()) out += "anomaly\t" + OneLine(r.anomaly) + "\n";
    if (!r.detail.empty()) out += "detail\t" + OneLine(r.detail) + "\n";
    out += "exchanges\t" + std::to_string(r.exchanges) + "\n";
    // Whole microseconds: the parse below needs no floating-point from_chars.
    out += "virtual_us\t" + std::to_string(static_cast<std::uint64_t>(r.virtualSeconds * 1e6)) + "\n";
    out += "calls\t" + std::to_string(r.driverCalls) + "\n";
    out += "end\n";
    return out;
}

std::optional<RunReport> Deserialize(std::string_view text) {
    RunReport r;
    bool haveVerdict = false, haveStage = false, ended = false;
    while (!text.empty() && !ended) {
        const auto eol = text.find('\n');
        if (eol == std::string_view::npos) return std::nullopt;  // cut off
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        const auto tab = line.find('\t');
        const std::string_view key = line.substr(0, tab);
        // A line with no tab has an empty value, which is how the bare "end" line is read.
        const std::string_view value = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
        if (key == "verdict") {
            for (const auto& [v, name] : kVerdicts) {
                // An unknown verdict name leaves haveVerdict false, so the record fails at the end
                // unless another verdict line names a known one.
                if (name == value) r.verdict = v, haveVerdict = true;
            }
        } else if (key == "stage") {
            for (const auto& [s, name] : kStages) {
                if (name == value) r.stage = s, haveStage = true;
            }
        } else if (key == "message") {
            // Repeated message lines accumulate in order, while a repeated anomaly or detail line
            // keeps the last.
            r.messages.emplace_back(value);
        } else if (key == "anomaly") {
            r.anomaly = value;
        } else if (key == "detail") {
            r.detail = value;
        } else if (key == "exchanges") {
            if (!ParseNumber(value, r.exchanges)) return std::nullopt;
        } else if (key == "virtual_us") {
            std::uint64_t us = 0;
            if (!ParseNumber(value, us)) return std::nullopt;
            // Back to seconds: 1500000 gives 1.5; anything under a microsecond was already dropped
            // by Serialize's cast.
            r.virtualSeconds = static_cast<double>(us) / 1e6;
        } else if (key == "calls") {
            if (!ParseNumber(value, r.driverCalls)) return std::nullopt;
        } else if (key == "end") {
            ended = true;
        } else {
            return std::nullopt;
        }
    }
    // Text left after end fails the parse, so a pipe holding two records or trailing bytes yields
    // nullopt.
    if (!haveVerdict || !haveStage || !ended || !text.empty()) return std::nullopt;
    return r;
}

}  // namespace vt::campaign
