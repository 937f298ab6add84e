/*
 * Appends each run record to the run log as one line and words its errors with the log's path.
 */
#include "run/RunLog.h"

namespace vt::cli {

bool RunLog::Append(std::string_view record, std::string& error) {
    std::string line(record);
    line += '\n';
    return AppendLine(line, error);
}

// Always returns false, so its result can be returned directly.
bool RunLog::Fail(std::string_view what, std::string_view reason, std::string& error) const {
    error = "run log: " + std::string(what) + " '" + path_ + "': " + std::string(reason);
    return false;
}

bool AppendRunRecord(const std::string& path, std::string_view record, std::string& error) {
    const auto log = RunLog::Open(path, error);
    return log && log->Append(record, error);
}

}  // namespace vt::cli
