#pragma once
// The file writer's tests on both platforms: a folder of their own holding one file,
// memory.bin, with "old" in it, to be replaced by "new" while the test's table of the
// platform's calls (`Recording`) is in place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/WholeFile.h"
#include "support/Scratch.h"

namespace vt::test {

inline const std::vector<std::uint8_t> kNewBytes{'n', 'e', 'w'};

struct OldFile {
    explicit OldFile(const std::string& name)
        : folder(ScratchRoot() / name), path(folder / "memory.bin") {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(path) << "old";
    }

    std::string Text() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Everything the folder holds.
    std::vector<std::filesystem::path> Entries() const {
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) entries.push_back(entry.path());
        return entries;
    }

    std::filesystem::path folder;
    std::filesystem::path path;
};

// Replaces the old file with every call passed on: the new file takes its place.
template <typename Recording>
void ReplaceRecorded() {
    const OldFile file("order");
    {
        Recording recorded;
        ASSERT_EQ(files::ReplaceFileWhole(file.path.string(), kNewBytes), "");
    }
    EXPECT_EQ(file.Text(), "new");
}

// Replaces the old file with `call` failing with `error`: the writer says `why`, and
// the old file stays as it was with nothing beside it.
template <typename Recording, typename Error>
void ExpectAFailingCallToChangeNothing(const std::string& call, Error error, const std::string& why) {
    SCOPED_TRACE(call);
    const OldFile file("failing");
    std::string said;
    {
        Recording recorded(call, error);
        said = files::ReplaceFileWhole(file.path.string(), kNewBytes);
    }
    EXPECT_EQ(said, why);
    EXPECT_EQ(file.Text(), "old");
    EXPECT_THAT(file.Entries(), ::testing::ElementsAre(file.path));
}

}  // namespace vt::test
