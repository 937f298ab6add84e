// Replays every file under a folder through a fuzz target's LLVMFuzzerTestOneInput,
// for the test runs: a broken property aborts, as it does under libFuzzer.
//   fuzz_<target>_replay FOLDER|FILE...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    // With no path given, print usage and exit with status 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        // A path that is a regular file is one input; anything else is walked as a folder, with
        // the error-code overloads so that a bad path sets error instead of throwing.
        if (fs::is_regular_file(argv[i], error)) {
            files.emplace_back(argv[i]);
            continue;
        }
        // increment(error) rather than ++ lets a folder that cannot be read end the walk with an
        // error.
        for (fs::recursive_directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file()) files.push_back(it->path());
        }
        // The first unreadable path stops the run with status 1 before any input is replayed.
        if (error) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[i], error.message().c_str());
            return 1;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs to replay\n", argv[0]);
        return 1;
    }
    // Sorting gives the same replay order whatever order the filesystem lists them in.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("replaying %s (%zu bytes)\n", file.string().c_str(), bytes.size());
        // Flushed before the target runs, so the input's name is printed even when the target
        // aborts.
        std::fflush(stdout);
        // The return value is ignored; a broken property ends the process with abort.
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
