#pragma once
// One line of a run log, read for the report: the fields it counts, and whether the
// line was a run record at all.

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::report {

enum class DeviceOutcome { Written, Partial, Unchanged };

// What the report takes from a record. The strings are reused from line to line, so
// reading a long log allocates only while they grow.
struct RunLine {
    std::int64_t timeMs = 0;  // the record's `time`, milliseconds since 1970 in UTC
    std::string operation;
    bool success = false;
    DeviceOutcome outcome = DeviceOutcome::Unchanged;
    std::string text;
    std::int64_t durationMs = 0;
    std::string adapterSerial;  // empty when the record names none
    std::string deviceName;     // empty when no device was identified
    std::string host;           // empty when the record names none
};

namespace line_reading {
class JsonCursor;
struct Seen;
}  // namespace line_reading

// Reads log lines into a RunLine, one after another.
//
// A scanner of its own rather than the JSON library's: the library's SAX parser read
// about 260,000 records per CPU second on the bench machine, half the report's
// target; the whole report with this one reads over a million (scripts/bench,
// report/; docs/developer.md has the figures).
// Its tests hold it to the library's verdict on valid and broken lines.
class RunLineReader {
public:
    // Fills `line` from one log line. Empty when it is a run record; otherwise why it
    // is not: "empty", "cut short" (valid JSON so far, then the line ended), "not JSON",
    // or "not a run record: ..." naming the field missing or not of its kind. Fields it
    // does not read are checked as JSON and otherwise ignored.
    std::string_view Read(std::string_view text, RunLine& line);

private:
    bool TakeField(line_reading::JsonCursor& in, RunLine& line, line_reading::Seen& seen);

    std::string key_;      // the member being read, reused from line to line
    std::string scratch_;  // a value read only to be judged
};

}  // namespace vt::report
