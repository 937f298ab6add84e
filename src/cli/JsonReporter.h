#pragma once
// Reports for programs: one JSON object per line on stdout for each event, with an
// "event" field naming it (identified, progress, message, note, result). Messages and notes
// also go to stderr as text, as they do without --json.

#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

#include "cli/ProgressThrottle.h"
#include "cli/Reporter.h"

namespace vt::cli {

// Writes one object as one line and flushes it.
void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& object);

class JsonReporter final : public Reporter {
public:
    JsonReporter(std::ostream& out, std::ostream& err);

    void Identified(const IdentifiedDevice& device) override;
    // One event per whole percent moved, not one per block.
    void Progress(double value, double max) override;
    void Tick() override {}
    void FlashEnded(bool complete) override;
    void Message(std::string_view title, std::string_view text) override;
    void Note(std::string_view text) override;
    void Result(int exitStatus, std::string_view text) override;

private:
    void WriteProgress();

    std::ostream& out_;
    std::ostream& err_;
    ProgressThrottle throttle_;
    double value_ = 0;
    double max_ = 0;
    double written_ = -1;  // the last value written
};

}  // namespace vt::cli
