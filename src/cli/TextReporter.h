#pragma once
// Reports for people: device lines and "Flash Complete!" on stdout, messages on
// stderr, and the progress as a redrawn bar on a terminal or as plain lines, at
// most one per 5 %, when stdout goes to a file or a pipe.

#include <iosfwd>
#include <optional>

#include "cli/ProgressThrottle.h"
#include "cli/Reporter.h"

namespace vt::cli {

class TextReporter final : public Reporter {
public:
    TextReporter(std::ostream& out, std::ostream& err, bool terminal);

    void Identified(const IdentifiedDevice& device) override;
    void Progress(double value, double max) override;
    void Tick() override;
    void FlashEnded(bool complete) override;
    void Message(std::string_view title, std::string_view text) override;
    void Note(std::string_view text) override;
    void Result(int exitStatus, std::string_view text) override;

private:
    void Draw(ProgressThrottle::Clock::time_point now);
    void EndBarLine();

    std::ostream& out_;
    std::ostream& err_;
    bool terminal_;
    ProgressThrottle throttle_;
    std::optional<ProgressThrottle::Clock::time_point> started_;
    double value_ = 0;
    double max_ = 0;
    bool barOpen_ = false;  // a bar is drawn and its line not yet ended
};

}  // namespace vt::cli
