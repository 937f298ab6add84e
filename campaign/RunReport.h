#pragma once
// What one run ended with, and its one-record text form, which a run's process
// writes to the campaign through a pipe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::campaign {

enum class Verdict {
    Success,       // the flash reported success and the device holds the image
    Failure,       // a step failed and said so
    FalseSuccess,  // the flash reported success but the device does not hold the image
    Hang,          // past a bound of the run, or killed at the wall-clock limit
    Crash,         // the run's process died: a signal, a sanitizer report, no report
};

// The step of the front ends' sequence where the run ended.
enum class Stage { Open, Identify, Flash };

std::string_view VerdictName(Verdict verdict);
std::string_view StageName(Stage stage);

struct RunReport {
    Verdict verdict = Verdict::Crash;
    Stage stage = Stage::Open;
    // Every message box, in order, as "<title>: <text>"; a failure to open shows the
    // front ends' own "not found" box.
    std::vector<std::string> messages;
    // A broken promise other than a false success: a failure with no message or with
    // several, a success with a message, the adapter left open.
    std::string anomaly;
    std::string detail;  // why a hang or crash was declared
    std::uint32_t exchanges = 0;
    double virtualSeconds = 0;
    std::uint64_t driverCalls = 0;

    bool Bad() const {
        return verdict == Verdict::FalseSuccess || verdict == Verdict::Hang || verdict == Verdict::Crash ||
               !anomaly.empty();
    }
};

std::string Serialize(const RunReport& report);
// nullopt unless `text` is one whole record.
std::optional<RunReport> Deserialize(std::string_view text);

}  // namespace vt::campaign
