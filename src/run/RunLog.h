#pragma once
// A run log: a file that one or many processes on one host append records to, one
// line per record. Each record reaches the file whole, in one write on a descriptor
// opened for appending, under an advisory lock on the file: parallel runs never
// interleave their lines. The file is created (mode 0644) when missing and never
// truncated. How the lock and the append are made is the platform's (RunLogPosix.cpp,
// RunLogWindows.cpp).

#include <memory>
#include <string>
#include <string_view>

namespace vt::cli {

class RunLog {
public:
    // Opens `path` for appending, creating it when missing. Null and a one-line
    // `error` when it cannot be opened for writing: a run that was asked to keep a
    // log fails before it touches an adapter.
    static std::unique_ptr<RunLog> Open(const std::string& path, std::string& error);
    virtual ~RunLog() = default;

    // Appends `record` and a newline as one write under the lock. False and a
    // one-line `error` when the line did not reach the file whole.
    bool Append(std::string_view record, std::string& error);
    const std::string& Path() const { return path_; }

protected:
    explicit RunLog(std::string path) : path_(std::move(path)) {}
    // The platform's locked write of one whole line.
    virtual bool AppendLine(const std::string& line, std::string& error) = 0;
    // Sets `error` to "run log: <what> '<path>': <reason>"; false.
    bool Fail(std::string_view what, std::string_view reason, std::string& error) const;

private:
    std::string path_;
};

// Opens `path`, appends `record`, closes it: for a writer of a single record.
bool AppendRunRecord(const std::string& path, std::string_view record, std::string& error);

}  // namespace vt::cli
