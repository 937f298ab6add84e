#pragma once
// Files written for a user, whole or not at all: the command line's memory dumps, the
// emulator's memory dump and call record, the device server's dumps. A reader of the path sees the
// file that was there or the whole new one, never part of one.

#include <cstdint>
#include <span>
#include <string>

namespace vt::files {

// Empty when ReplaceFileWhole can later write `path`: its folder exists and takes a
// new file, and nothing but a regular file or a symlink is at the path. Otherwise why
// not, in a few words ("No such file or directory", "it is a folder").
std::string CheckFileTarget(const std::string& path);

// Writes `bytes` to a new file in `path`'s folder and renames it over `path`. A
// symlink at the path is replaced, never followed. Empty on success, otherwise why
// not; nothing is left behind then and whatever was at the path stays as it was.
std::string ReplaceFileWhole(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vt::files
