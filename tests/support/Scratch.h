#pragma once
// A scratch folder of this test program's run alone: made on first use under the
// system's temporary folder with a name no other run has, and removed with all it
// holds when the program ends. Two runs of one test program at the same moment (two
// checkouts, the mutation check beside ctest) then never see each other's files, and
// a run that failed half-way leaves nothing that a later run trips over.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace vt::test {

class ScratchRun {
public:
    ScratchRun() {
        std::random_device entropy;
        std::mt19937_64 pick((std::uint64_t{entropy()} << 32) ^ entropy());
        const auto base = std::filesystem::temp_directory_path();
        // create_directory is atomic: the run that makes the folder owns it.
        do {
            folder_ = base / ("vantorelle-tests-" + std::to_string(pick()));
        } while (!std::filesystem::create_directory(folder_));
    }
    ~ScratchRun() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchRun(const ScratchRun&) = delete;
    ScratchRun& operator=(const ScratchRun&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The folder of this run; the same for every call.
inline const std::filesystem::path& ScratchRoot() {
    static const ScratchRun run;
    return run.Folder();
}

}  // namespace vt::test
