/*
 * Turns run events into output for people: identification and successful results go to `out_`,
 * while notes, messages, failed results and hints go to `err_`. Progress values are stored on
 * every call but drawn only when the throttle's `Update` agrees. On a terminal the drawing is one
 * bar redrawn in place, which `EndBarLine` must close before any other output; otherwise each
 * drawing is a full line of its own. `Activity` starts a new measured phase and `FlashEnded`
 * closes it. `Hint` only stores text, which `Result` prints and then clears.
 */
#include "cli/reporting/TextReporter.h"
#include "cli/reporting/ProgramLine.h"

#include <chrono>
#include <ostream>

#include "cli/reporting/ProgressText.h"

namespace vt::cli {
namespace {

using Clock = ProgressThrottle::Clock;

// Progress step for a redrawn bar; a redraw costs nothing, so it may change often.
constexpr int kTerminalStepPercent = 1;
// Progress step for plain lines, so that a log gets at most about twenty lines per activity.
constexpr int kLineStepPercent = 5;
constexpr int kDefaultColumns = 80;

}  // namespace

// Example: kind "programmer", description "X", empty serial and backend "libftdi" give `programmer
// "X", serial unknown, backend libftdi`.
std::string AdapterLine(const AdapterIdentity& adapter) {
    std::string line = adapter.kind + " \"" + adapter.description + "\"";
    line += adapter.serial.empty() ? ", serial unknown" : ", serial " + adapter.serial;
    line += ", backend " + adapter.backend;
    if (adapter.emulated) line += " (emulated adapter)";
    return line;
}

// Not quiet, identification shown, and no width function, so `Columns()` gives 80.
TextReporter::TextReporter(std::ostream& out, std::ostream& err, bool terminal)
    : TextReporter(out, err, TextStyle{terminal, false, true, {}}) {}

TextReporter::TextReporter(std::ostream& out, std::ostream& err, TextStyle style)
    : out_(out),
      err_(err),
      style_(std::move(style)),
      throttle_(style_.terminal ? kTerminalStepPercent : kLineStepPercent,
                style_.terminal ? std::optional<Clock::duration>(std::chrono::seconds(1)) : std::nullopt) {}

void TextReporter::Identified(const IdentifiedDevice& device) {
    // Quiet with `identificationShown` false prints nothing. Quiet with it true skips only the
    // adapter line.
    if (style_.quiet && !style_.identificationShown) return;
    if (!style_.quiet) out_ << "Adapter: " << AdapterLine(device.adapter) << '\n';
    out_ << device.displayName << '\n' << device.statusLine << '\n' << std::flush;
}

void TextReporter::Activity(std::string_view name) {
    EndBarLine();
    activity_ = name;
    // Cleared so the next `Progress` call restarts the elapsed time for the new activity.
    started_.reset();
    // Rebuilt as in the constructor, so no throttle state from the previous activity carries over.
    throttle_ = ProgressThrottle(style_.terminal ? kTerminalStepPercent : kLineStepPercent,
                                 style_.terminal ? std::optional<Clock::duration>(std::chrono::seconds(1)) : std::nullopt);
}

void TextReporter::Progress(double value, double max) {
    // Stored even when quiet, so `FlashEnded` and `Tick` work from the latest values.
    value_ = value;
    max_ = max;
    if (style_.quiet) return;
    const auto now = Clock::now();
    if (!started_) started_ = now;
    if (throttle_.Update(value, max, now)) Draw(now);
}

void TextReporter::Tick() {
    if (style_.quiet) return;
    const auto now = Clock::now();
    // Redraws with the last stored values and the current time, but only when the throttle says a
    // redraw is due.
    if (throttle_.Due(now) && throttle_.Update(value_, max_, now)) Draw(now);
}

void TextReporter::FlashEnded(bool complete) {
    // The last blocks of some plans leave the bar just short of its end; a verified
    // image is all of it.
    if (complete && max_ > 0 && value_ < max_ && !style_.quiet) {
        // Forced to the end so the last drawing of a complete flash reads as full.
        value_ = max_;
        const auto now = Clock::now();
        if (throttle_.Update(value_, max_, now)) Draw(now);
    }
    EndBarLine();
    started_.reset();
}

void TextReporter::ShowMessage(std::string_view title, std::string_view text) {
    EndBarLine();
    WriteMessageLine(err_, title, text);
}

void TextReporter::Hint(std::string_view text) { hint_ = text; }

void TextReporter::Note(std::string_view text) {
    EndBarLine();
    WriteProgramLine(err_, text);
}

void TextReporter::Result(const RunResult& result) {
    EndBarLine();
    if (!result.text.empty()) {
        if (result.exitStatus == 0) {
            out_ << result.text << '\n' << std::flush;
        } else {
            WriteProgramLine(err_, result.text);
        }
    }
    // The advice comes last, after every line about what went wrong.
    if (!hint_.empty()) WriteHintLine(err_, hint_);
    // Cleared so that a later result does not repeat the advice.
    hint_.clear();
}

int TextReporter::Columns() const {
    // A width function that returns 0 or a negative number falls back to 80.
    const int columns = style_.columns ? style_.columns() : 0;
    return columns > 0 ? columns : kDefaultColumns;
}

void TextReporter::Draw(Clock::time_point now) {
    const auto elapsed = started_ ? now - *started_ : Clock::duration::zero();
    if (style_.terminal) {
        // Carriage return and erase to the end of the line: the bar is redrawn in place.
        // The label says what the bar measures; the bar takes the rest of the line.
        const int rest = Columns() - static_cast<int>(activity_.size()) - 1;
        // Example: 80 columns and "Flashing" (8 characters) leave 71 columns for the bar after the
        // blank.
        out_ << '\r' << activity_ << ' ' << ProgressBarText(value_, max_, elapsed, rest) << "\x1b[K" << std::flush;
        barOpen_ = true;
    } else {
        // Each line ends itself, so `barOpen_` stays false and `EndBarLine` writes nothing.
        out_ << ProgressLineText(activity_, value_, max_, elapsed) << '\n' << std::flush;
    }
}

void TextReporter::EndBarLine() {
    if (!barOpen_) return;
    out_ << '\n' << std::flush;
    barOpen_ = false;
}

}  // namespace vt::cli
