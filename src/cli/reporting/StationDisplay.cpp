/*
 * Three StationDisplay implementations, chosen by MakeStationDisplay. LinesDisplay writes a line
 * per event but shows flashing only at quarters. TerminalDisplay keeps one Line per adapter serial
 * and redraws the whole block in place with ANSI cursor-up and clear-line codes. JsonDisplay
 * writes each event through WriteJsonLine and ends the stream with a totals event. In all three,
 * notes, messages and hints go to err_ as text, and the JSON display also echoes them to out_. In
 * the terminal display, drawn_ counts the lines on screen; any text written between redraws resets
 * it, so the next redraw starts below that text.
 */
#include "cli/reporting/StationDisplay.h"

#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/reporting/JsonReporter.h"
#include "cli/reporting/ProgramLine.h"
#include "run/RunRecord.h"
#include "identify/VersionText.h"

namespace vt::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string Seconds(std::chrono::milliseconds d) {
    char text[32];
    // Milliseconds to seconds with one decimal: 10400 ms gives "10.4 s".
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(d.count()) / 1000);
    return text;
}

std::string TotalsText(const StationTotals& t) {
    std::string text = "Total: " + std::to_string(t.ok) + " OK, " + std::to_string(t.failed) + " failed";
    // The partly-written warning appears only when some unit was left partial.
    if (t.partial > 0) text += " (" + std::to_string(t.partial) + " partly written: flash them again before use)";
    return text;
}

std::string VersionOf(const std::optional<int>& versionByte) {
    // A missing version byte shows as "v?".
    return versionByte ? std::string("v").append(FormatVersion(*versionByte)) : std::string("v?");
}

// "Unit A02 v2.3 -> v2.4: done OK (10.4 s)" or "Unit A02: FAILED: <why> (device partly written)".
std::string UnitText(const UnitRecord& u) {
    // A unit without a device name is called "unit".
    std::string text = u.result.deviceName.empty() ? "unit" : u.result.deviceName;
    if (u.Success()) {
        return text + " " + VersionOf(u.details.installedVersion) + " -> " + VersionOf(u.details.offeredVersion) +
               ": done OK (" + Seconds(u.result.duration) + ")";
    }
    text += ": FAILED: " + u.result.text;
    // A failure that left the device partly written says so, since it needs flashing again.
    if (u.result.deviceState == DeviceState::Partial) text += " (device partly written)";
    return text;
}

// The state of one adapter in words, for a line of its own.
std::string StateText(const StationEvent& e) {
    switch (e.kind) {
    case StationEventKind::AdapterReady:
        // Each kind gets fixed wording; the event's text fills in the detail, and
        // AwaitingAdapter's text is used as it stands.
        return "ready (" + e.text + ")";
    case StationEventKind::AdapterFailed:
        return "FAILED: the adapter " + e.text;
    case StationEventKind::Waiting:
        return "waiting for a unit";
    case StationEventKind::Flashing:
        return "flashing " + e.text + " " + std::to_string(e.percent) + " %";
    case StationEventKind::UnitDone:
        return UnitText(*e.unit);
    case StationEventKind::UnitStays:
        return "the failed unit is still there: take it away";
    case StationEventKind::AdapterLost:
        return "GONE: the adapter " + e.text;
    case StationEventKind::AdapterClosed:
        return e.text.empty() ? "closed" : "closed, but " + e.text;
    case StationEventKind::AwaitingAdapter:
        return e.text;
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

class LinesDisplay final : public StationDisplay {
public:
    LinesDisplay(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Show(const StationEvent& e, const StationTotals&) override {
        // Progress only every quarter: a line per percent would bury the units.
        if (e.kind == StationEventKind::Flashing && e.percent % 25 != 0) return;
        // Events without a serial are labelled "station"; std::endl flushes each line for a log or
        // pipe.
        out_ << (e.serial.empty() ? "station" : e.serial) << ": " << StateText(e) << std::endl;
    }
    void Note(std::string_view text) override { WriteProgramLine(err_, text); }
    void Message(std::string_view title, std::string_view text) override { WriteMessageLine(err_, title, text); }
    void Hint(std::string_view text) override { WriteHintLine(err_, text); }
    void Finish(const StationTotals& totals, std::string_view why) override {
        // The reason goes to stderr before the totals line on stdout.
        if (!why.empty()) WriteProgramLine(err_, why);
        out_ << TotalsText(totals) << std::endl;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
};

class TerminalDisplay final : public StationDisplay {
public:
    TerminalDisplay(std::ostream& out, std::ostream& err, bool colour, std::function<int()> columns)
        : out_(out), err_(err), colour_(colour), columns_(std::move(columns)) {}

    void Show(const StationEvent& e, const StationTotals& totals) override {
        // Waiting for any adapter is the station's own line, until one reports.
        if (e.serial.empty()) {
            // The awaiting text is replaced, not added: only the latest wait is shown.
            awaiting_ = StateText(e);
            Redraw(totals);
            return;
        }
        // Any adapter's event clears the awaiting text; once shown, that line stays as an empty
        // line.
        awaiting_.clear();
        Line& line = Find(e.serial);
        line.state = StateText(e);
        line.colour = ColourOf(e);
        if (e.kind == StationEventKind::UnitDone) {
            // UnitDone events carry a unit, which decides whether the adapter's OK or failed count
            // rises.
            ++(e.unit->Success() ? line.ok : line.failed);
            // Without colour, the bell marks a unit's end instead; it rings at the next redraw.
            if (!colour_) bell_ = true;
        }
        Redraw(totals);
    }
    void Note(std::string_view text) override {
        // After Erase the cursor is at the top of the block, so the note is written there; drawn_
        // = 0 keeps the next redraw from moving up over it, and that redraw clears each old line
        // as it draws over it.
        Erase();
        WriteProgramLine(err_, text);
        drawn_ = 0;
    }
    void Message(std::string_view title, std::string_view text) override {
        Erase();
        WriteMessageLine(err_, title, text);
        drawn_ = 0;
    }
    void Hint(std::string_view text) override {
        Erase();
        WriteHintLine(err_, text);
        drawn_ = 0;
    }
    void Finish(const StationTotals& totals, std::string_view why) override {
        // The final block stays on screen, and the reason goes to stderr below it.
        Redraw(totals);
        if (!why.empty()) WriteProgramLine(err_, why);
    }

private:
    // One adapter's row: its latest state and colour code, and its own OK and failed counts.
    struct Line {
        std::string serial;
        std::string state;
        const char* colour = "";
        int ok = 0;
        int failed = 0;
    };

    // Linear search by serial; a new serial is appended, so rows keep the order in which adapters
    // first reported.
    Line& Find(const std::string& serial) {
        for (auto& line : lines_) {
            if (line.serial == serial) return line;
        }
        lines_.push_back({serial, {}, "", 0, 0});
        return lines_.back();
    }

    const char* ColourOf(const StationEvent& e) const {
        // Without colour every state gets "", so no escape code is written.
        if (!colour_) return "";
        switch (e.kind) {
        case StationEventKind::UnitDone:
            // Bold green for success; bold red for failure and for trouble with an adapter; yellow
            // while flashing.
            return e.unit->Success() ? "\x1b[1;32m" : "\x1b[1;31m";
        case StationEventKind::UnitStays:
        case StationEventKind::AwaitingAdapter:
        case StationEventKind::AdapterFailed:
        case StationEventKind::AdapterLost:
            return "\x1b[1;31m";
        case StationEventKind::Flashing:
            return "\x1b[33m";
        default:
            return "";
        }
    }

    // Back to the first line drawn, each line cleared as it is drawn again.
    void Erase() {
        // Moves the cursor up over the lines last drawn: two adapters plus the totals give
        // "\x1b[3A". With nothing drawn it writes nothing.
        if (drawn_ > 0) out_ << "\x1b[" << drawn_ << "A";
    }

    void Redraw(const StationTotals& totals) {
        Erase();
        for (const auto& line : lines_) {
            // Counts first, so that a line cut to the terminal's width keeps them.
            const std::string text = line.serial + "  [" + std::to_string(line.ok) + " OK, " +
                                     std::to_string(line.failed) + " failed]  ";
            // "\r\x1b[2K" returns to the first column and clears the line before drawing. Fit gets
            // the prefix length, so the state is cut and the counts stay. The reset code is
            // written only when colour is on.
            out_ << "\r\x1b[2K" << text << line.colour << Fit(line.state, text.size()) << (colour_ ? "\x1b[0m" : "")
                 << "\n";
        }
        // Once shown, the line keeps its place: lines drawn again never leave one behind.
        awaitingShown_ = awaitingShown_ || !awaiting_.empty();
        if (awaitingShown_) out_ << "\r\x1b[2K" << Fit(awaiting_, 0) << "\n";
        out_ << "\r\x1b[2K" << Fit(TotalsText(totals), 0) << "\n";
        // The bell goes after the block, so it rings once per redraw at most.
        if (bell_) out_ << '\a';
        bell_ = false;
        out_.flush();
        // Adapter rows, plus the totals, plus the awaiting line once shown: two adapters with it
        // shown give 4.
        drawn_ = static_cast<int>(lines_.size()) + (awaitingShown_ ? 2 : 1);
    }

    // A line wider than the terminal would wrap, and the redraw would go up too few
    // lines: each is cut to the width.
    std::string Fit(const std::string& text, std::size_t used) const {
        // Without a columns function, or at width 0, text is not cut.
        const int columns = columns_ ? columns_() : 0;
        if (columns <= 0) return text;
        // Room is columns − 1 − used, or 0 when the prefix fills it: 40 columns with a
        // 22-character prefix leave 17.
        const std::size_t room = static_cast<std::size_t>(columns) - 1 > used ? static_cast<std::size_t>(columns) - 1 - used : 0;
        return text.size() <= room ? text : text.substr(0, room);
    }

    std::ostream& out_;
    std::ostream& err_;
    bool colour_;
    std::function<int()> columns_;
    bool bell_ = false;
    std::vector<Line> lines_;
    std::string awaiting_;
    bool awaitingShown_ = false;
    int drawn_ = 0;
};

// The "state" of each kind of event in the JSON, in StationEventKind's order.
constexpr const char* kJsonStates[] = {"ready",     "failed", "waiting", "flashing", "unit",
                                       "unitStays", "gone",   "closed",  "awaiting"};
// Fails to compile when the array's length differs from AwaitingAdapter's value plus one.
static_assert(std::size(kJsonStates) == static_cast<std::size_t>(StationEventKind::AwaitingAdapter) + 1);

// Indexes the table by the kind's integer value.
const char* JsonState(StationEventKind kind) { return kJsonStates[static_cast<std::size_t>(kind)]; }

class JsonDisplay final : public StationDisplay {
public:
    JsonDisplay(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Show(const StationEvent& e, const StationTotals&) override {
        if (e.kind == StationEventKind::UnitDone) {
            // A finished unit is written as its run record, with "event" set to "unit";
            // WriteJsonLine still puts "event" first.
            Json unit = RunRecordJson(e.unit->result, e.unit->details);
            unit["event"] = "unit";
            WriteJsonLine(out_, unit);
            return;
        }
        Json event{{"event", "station"}};
        // With no serial the field is left out, which stands for any adapter.
        if (!e.serial.empty()) event["adapterSerial"] = e.serial;  // none: any adapter
        event["state"] = JsonState(e.kind);
        if (e.kind == StationEventKind::Flashing) {
            // Flashing carries the percent and the device's name in deviceName, not in text.
            event["percent"] = e.percent;
            event["deviceName"] = e.text;
        } else if (!e.text.empty()) {
            event["text"] = e.text;
        }
        WriteJsonLine(out_, event);
    }
    void Note(std::string_view text) override {
        WriteProgramLine(err_, text);
        WriteJsonLine(out_, Json{{"event", "note"}, {"text", text}});
    }
    void Message(std::string_view title, std::string_view text) override {
        WriteMessageLine(err_, title, text);
        WriteJsonLine(out_, Json{{"event", "message"}, {"title", title}, {"text", text}});
    }
    void Hint(std::string_view text) override {
        WriteHintLine(err_, text);
        WriteJsonLine(out_, Json{{"event", "hint"}, {"text", text}});
    }
    // The stream ends with its totals event whatever ended it.
    void Refused(std::string_view why) override { WriteTotals({}, why); }
    // The reason goes to stderr as a line and also into the totals event's text.
    void Finish(const StationTotals& totals, std::string_view why) override {
        if (!why.empty()) WriteProgramLine(err_, why);
        WriteTotals(totals, why);
    }

private:
    // Totals are written whatever ended the run; text is "" when there is no reason.
    void WriteTotals(const StationTotals& totals, std::string_view why) {
        WriteJsonLine(out_, Json{{"event", "totals"},
                                 {"ok", totals.ok},
                                 {"failed", totals.failed},
                                 {"partial", totals.partial},
                                 {"text", why}});
    }

    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

std::unique_ptr<StationDisplay> MakeStationDisplay(StationDisplayKind kind, bool colour, std::ostream& out,
                                                   std::ostream& err, std::function<int()> columns) {
    switch (kind) {
    case StationDisplayKind::Terminal:
        // The columns function is moved into the display, which calls it on each redraw.
        return std::make_unique<TerminalDisplay>(out, err, colour, std::move(columns));
    case StationDisplayKind::Json:
        return std::make_unique<JsonDisplay>(out, err);
    case StationDisplayKind::Lines:
        break;
    }
    // The Lines kind, and any value not listed, get the line-per-event display.
    return std::make_unique<LinesDisplay>(out, err);
}

}  // namespace vt::cli
