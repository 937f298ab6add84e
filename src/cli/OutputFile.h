#pragma once
// A file that appears whole or not at all (read's FILE): checked before the adapter is
// opened, written when the bytes are all there. The writing is the emulator's dump
// writer: a new file in the target's folder renamed into place, a symlink at the path
// replaced and never followed. Until then nothing of it is on the disk, so a run that
// is killed part-way (a second Ctrl-C) leaves nothing behind.

#include <cstdint>
#include <span>
#include <string>

namespace vt::cli {

class OutputFile {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}

    // False and a one-line `error` when the folder is missing or takes no new file,
    // or a folder or a device is at the path. Done before the adapter is opened, so
    // a bad path costs nothing.
    bool Prepare(std::string& error) const;
    // Writes `bytes` and renames them into place; false and `error` otherwise (an
    // older file at the path stays).
    bool Commit(std::span<const std::uint8_t> bytes, std::string& error) const;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vt::cli
