#pragma once
// Reports for programs: one JSON object per line on stdout for each event, with an
// "event" field naming it (identified, progress, message, verify, hint, note, result)
// and a "time" field (UTC, milliseconds). The result comes last; a hint comes after
// the failure it follows. Messages, hints and notes also go to stderr as text, as
// they do without --json. docs/cli-events.schema.json describes every event.

#include <chrono>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "cli/reporting/ProgressThrottle.h"
#include "run/Reporter.h"

namespace vt::cli {

// Writes one event as one line and flushes it, with the time it was written after
// its "event" field.
void WriteJsonLine(std::ostream& out, const nlohmann::ordered_json& object);

class JsonReporter final : public Reporter {
public:
    // `quiet`: no progress events. `operation`: the command the result reports when
    // its caller names none; its duration then runs from here.
    JsonReporter(std::ostream& out, std::ostream& err, bool quiet = false, std::string operation = "none");

    void Identified(const IdentifiedDevice& device) override;
    // One event per whole percent moved, not one per block.
    void Progress(double value, double max) override;
    void Tick() override {}
    void FlashEnded(bool complete) override;
    void Verified(const VerifyReport& report) override;
    void Hint(std::string_view text) override;
    void Note(std::string_view text) override;
    using Reporter::Result;
    void Result(const RunResult& result) override;

protected:
    void ShowMessage(std::string_view title, std::string_view text) override;

private:
    void WriteProgress();

    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    std::string operation_;
    std::chrono::steady_clock::time_point started_;
    std::string hint_;         // shown with the result, after the failure
    ProgressThrottle throttle_;
    double value_ = 0;
    double max_ = 0;
    double written_ = -1;  // the last value written
};

}  // namespace vt::cli
