#pragma once
// The command line's JSON output and run logs checked against the published schema
// (docs/cli-events.schema.json) by Debian's python3-jsonschema.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliFixture.h"

namespace vt::test {

// Validates each file against docs/cli-events.schema.json with Debian's
// python3-jsonschema; `records` for run log files. Empty when valid, else the faults.
inline std::string SchemaFaults(const std::vector<std::filesystem::path>& files, bool records = false) {
    std::string command = std::string(VT_DEBIAN_PYTHON) + " " + VT_VALIDATE_EVENTS + " " + VT_EVENTS_SCHEMA;
    if (records) command += " --record";
    for (const auto& file : files) command += " '" + file.string() + "'";
    const auto report = ScratchFile("schema-report.txt");
    const int status = std::system((command + " > '" + report.string() + "' 2>&1").c_str());
    const auto bytes = ReadFile(report);
    const std::string text(bytes.begin(), bytes.end());
    return status == 0 ? std::string() : text.empty() ? "validator failed to run: " + command : text;
}

inline bool CanValidate() {
#if defined(_WIN32)
    return false;  // Debian's python is not among the programs Wine runs
#else
    return true;
#endif
}

}  // namespace vt::test
