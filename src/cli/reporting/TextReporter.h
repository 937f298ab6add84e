#pragma once
// Reports for people: the adapter and device lines and "Flash Complete!" on stdout,
// messages on stderr, and the progress as a redrawn bar on a terminal or as plain
// lines, at most one per 5 %, when stdout goes to a file or a pipe.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/reporting/ProgressThrottle.h"
#include "run/Reporter.h"

namespace vt::cli {

struct TextStyle {
    bool terminal = false;           // stdout is a terminal: a bar redrawn in place
    bool quiet = false;              // no progress and no identification lines
    bool identificationShown = true; // quiet keeps them only where they are the result
    std::function<int()> columns;    // the terminal's width now; none: 80
};

class TextReporter final : public Reporter {
public:
    TextReporter(std::ostream& out, std::ostream& err, bool terminal);
    TextReporter(std::ostream& out, std::ostream& err, TextStyle style);

    void Identified(const IdentifiedDevice& device) override;
    void Activity(std::string_view name) override;
    void Progress(double value, double max) override;
    void Tick() override;
    void FlashEnded(bool complete) override;
    // Kept and shown after the result's line.
    void Hint(std::string_view text) override;
    void Note(std::string_view text) override;
    using Reporter::Result;
    void Result(const RunResult& result) override;

protected:
    void ShowMessage(std::string_view title, std::string_view text) override;

private:
    void Draw(ProgressThrottle::Clock::time_point now);
    void EndBarLine();
    int Columns() const;

    std::ostream& out_;
    std::ostream& err_;
    TextStyle style_;
    ProgressThrottle throttle_;
    std::string activity_ = "Flashing";
    std::string hint_;  // shown after the result line
    std::optional<ProgressThrottle::Clock::time_point> started_;
    double value_ = 0;
    double max_ = 0;
    bool barOpen_ = false;  // a bar is drawn and its line not yet ended
};

// "device programmer "Vantorelle Device Programmer", serial A1, backend libftdi"
// with " (emulated adapter)" on the emulator.
std::string AdapterLine(const AdapterIdentity& adapter);

}  // namespace vt::cli
