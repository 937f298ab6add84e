#pragma once
// A file that appears whole or not at all (read's FILE): checked before the adapter is
// opened, written when the bytes are all there. The writing is the emulator's dump
// writer: a new file in the target's folder renamed into place. Only a regular file
// is ever replaced: a symbolic link, a folder or a device at the path is refused.
// Until then nothing of it is on the disk, so a run that is killed part-way (a second
// Ctrl-C) leaves nothing behind. The path "-" is standard output.

#include <cstdint>
#include <span>
#include <string>

namespace vt::cli {

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}

    // False and a one-line `error` when the folder is missing or takes no new file,
    // anything but a regular file is at the path, or "-" names a terminal. Done
    // before the adapter is opened, so a bad path costs nothing.
    bool Prepare(std::string& error) const;
    // Writes `bytes` and renames them into place; false and `error` otherwise (an
    // older file at the path stays).
    bool Commit(std::span<const std::uint8_t> bytes, std::string& error) const;

    const std::string& Path() const { return path_; }
    bool ToStandardOutput() const { return path_ == "-"; }
    // The target as messages name it: the path, or "standard output".
    std::string Shown() const;

private:
    std::string path_;
};

}  // namespace vt::cli
