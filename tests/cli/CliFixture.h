#pragma once
// Shared helpers of the command-line tests: the decoded images to compare dumps
// with, and files in a scratch folder.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "images/ImageCodec.h"
#include "images/BuiltInResources.h"
#include "support/Scratch.h"

namespace vt::test {

// The decoded bytes of carried firmware image `id` for a device of `words` words.
inline std::vector<std::uint8_t> DecodedImage(int id, std::size_t words) {
    std::vector<std::uint8_t> decoded(2 * words, 0);
    const auto stored = BuiltInResources().FindImage(id);
    if (stored) decoded.resize(DecodeStoredImage(*stored, decoded));
    else decoded.clear();
    return decoded;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh path in this run's scratch folder; a file an earlier test of the run left
// there is removed.
inline std::filesystem::path ScratchFile(const std::string& name) {
    const auto path = ScratchRoot() / name;
    std::filesystem::remove(path);
    return path;
}

// A fresh, empty folder of the test's own in the scratch folder.
inline std::filesystem::path ScratchFolder(const std::string& name) {
    const auto folder = ScratchRoot() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// An event without what changes from run to run (when it was written, how long the
// run took), to compare with an expected one.
inline nlohmann::json Timeless(nlohmann::json event) {
    event.erase("time");
    event.erase("durationMs");
    return event;
}

}  // namespace vt::test
