/*
 * Turns a run's events into text: device lines and successful results go to out, while messages,
 * notes and failing results go to err, and each progress value passes a ProgressThrottle before
 * Draw prints it. On a terminal the bar is redrawn in place, and barOpen_ marks an unfinished bar
 * line that EndBarLine ends before any other text is written; otherwise each drawn step is a line
 * of its own. started_ is set by the first Progress after construction or after FlashEnded, and
 * FlashEnded clears it, so elapsed time counts from the start of each flash.
 */
#include "cli/TextReporter.h"

#include <chrono>
#include <ostream>

#include "cli/ProgressText.h"

namespace vt::cli {
namespace {

using Clock = ProgressThrottle::Clock;

// Passed to the throttle as its step in percent: 1 for a redrawn bar, 5 for printed lines.
constexpr int kTerminalStepPercent = 1;
constexpr int kLineStepPercent = 5;

}  // namespace

TextReporter::TextReporter(std::ostream& out, std::ostream& err, bool terminal)
    : out_(out),
      err_(err),
      terminal_(terminal),
      throttle_(terminal ? kTerminalStepPercent : kLineStepPercent,
                terminal ? std::optional<Clock::duration>(std::chrono::seconds(1)) : std::nullopt) {}

void TextReporter::Identified(const IdentifiedDevice& device) {
    out_ << device.displayName << '\n' << device.statusLine << '\n' << std::flush;
}

void TextReporter::Progress(double value, double max) {
    value_ = value;
    max_ = max;
    const auto now = Clock::now();
    if (!started_) started_ = now;
    if (throttle_.Update(value, max, now)) Draw(now);
}

// Redraws from the last stored value only when the throttle reports itself due and then accepts
// that value again.
void TextReporter::Tick() {
    const auto now = Clock::now();
    if (throttle_.Due(now) && throttle_.Update(value_, max_, now)) Draw(now);
}

void TextReporter::FlashEnded(bool complete) {
    // The last blocks of some plans leave the bar just short of its end; a verified
    // image is all of it.
    if (complete && max_ > 0 && value_ < max_) {
        value_ = max_;
        const auto now = Clock::now();
        if (throttle_.Update(value_, max_, now)) Draw(now);
    }
    EndBarLine();
    started_.reset();
}

void TextReporter::Message(std::string_view title, std::string_view text) {
    EndBarLine();
    err_ << title << ": " << text << '\n' << std::flush;
}

void TextReporter::Note(std::string_view text) {
    EndBarLine();
    err_ << "vantorelle-cli: " << text << '\n' << std::flush;
}

void TextReporter::Result(int exitStatus, std::string_view text) {
    EndBarLine();
    if (text.empty()) return;
    if (exitStatus == 0) {
        out_ << text << '\n' << std::flush;
    } else {
        err_ << "vantorelle-cli: " << text << '\n' << std::flush;
    }
}

void TextReporter::Draw(Clock::time_point now) {
    const auto elapsed = started_ ? now - *started_ : Clock::duration::zero();
    if (terminal_) {
        // Carriage return and erase to the end of the line: the bar is redrawn in place.
        out_ << '\r' << ProgressBarText(value_, max_, elapsed) << "\x1b[K" << std::flush;
        barOpen_ = true;
    } else {
        out_ << ProgressLineText(value_, max_, elapsed) << '\n' << std::flush;
    }
}

void TextReporter::EndBarLine() {
    if (!barOpen_) return;
    out_ << '\n' << std::flush;
    barOpen_ = false;
}

}  // namespace vt::cli
