/*
 * Opens the log for one record and appends it; either failure leaves its text in `error`.
 */
#include "cli/RunLog.h"

namespace vt::cli {

bool AppendRunRecord(const std::string& path, std::string_view record, std::string& error) {
    const auto log = RunLog::Open(path, error);
    return log && log->Append(record, error);
}

}  // namespace vt::cli
