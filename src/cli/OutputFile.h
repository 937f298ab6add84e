#pragma once
// A file that appears whole or not at all: the bytes go to a temporary file in the
// target's folder, which is renamed into place when they are all written. A symlink
// at the path is replaced, never followed.

#include <cstdint>
#include <span>
#include <string>

namespace vt::cli {

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; false and a one-line `error` when the folder is
    // missing or not writable. Done before the adapter is opened, so a bad path
    // costs nothing.
    bool Prepare(std::string& error);
    // Writes `bytes` and renames the file into place; false and `error` otherwise
    // (the temporary file is removed, an older file at the path stays).
    bool Commit(std::span<const std::uint8_t> bytes, std::string& error);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace vt::cli
