// Where an emulated run's memory dump goes: refused before anything is opened when it
// cannot be written there (only a regular file is ever replaced: a symlink at the path
// is refused, never followed), written whole, and a run that cannot write it at close
// fails, leaving nothing half-written behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The advice after an emulator file that cannot be written.
const auto kEmulatorFileHint =
    ::testing::AllOf(::testing::StartsWith("vantorelle-cli: try next: "), HasSubstr("dump= and calls= files"));

// Serves a test that Windows skips.
[[maybe_unused]] void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }


// A device any user can name and no one may lose to a dump.
#if defined(_WIN32)
const fs::path kDevice = "NUL";
#else
const fs::path kDevice = "/dev/full";
#endif

TEST(CliDump, APathThatCannotTakeADumpIsRefusedBeforeTheAdapterIsOpened) {
    const auto folder = ScratchFolder("dump-refused");
    fs::create_directory(folder / "a-folder");
    const struct {
        const char* name;
        fs::path path;
        const char* why;
    } cases[] = {
        {"a folder", folder / "a-folder", "it is a folder"},
        {"a missing folder", folder / "missing" / "memory.bin", "No such file or directory"},
        {"a device", kDevice, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto calls = folder / "calls.txt";
        const auto run =
            RunCli({"flash", "--yes", "--emulate=device=139,calls=" + calls.string() + ",dump=" + c.path.string()});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_THAT(run.ErrLines(), ElementsAre("vantorelle-cli: emulator set-up \"dump=" + c.path.string() +
                                                    "\": cannot write there: " + c.why,
                                                kEmulatorFileHint));
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(calls)) << "the adapter was opened";
    }
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_character_file(kDevice));
#endif
    EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
}

TEST(CliDump, ASymlinkAtThePathIsRefusedAndItsTargetLeftAlone) {
#if defined(_WIN32)
    GTEST_SKIP() << "making a symlink needs a privilege on Windows";
#else
    const auto folder = ScratchFolder("dump-symlink");
    const auto target = folder / "precious.txt";
    WriteText(target, "not a dump");
    const auto link = folder / "memory.bin";
    fs::create_symlink(target, link);

    const auto run = RunCli({"flash", "--yes", "--emulate=device=139,dump=" + link.string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.ErrLines(), ElementsAre("vantorelle-cli: emulator set-up \"dump=" + link.string() +
                                                "\": cannot write there: it is a symbolic link",
                                            kEmulatorFileHint));
    EXPECT_TRUE(fs::is_symlink(link));
    const auto kept = ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a dump");
#endif
}

// The folder goes, or a folder takes the dump's place, while the device is being
// flashed (the emulator stops the run at exchange 500 for the change). With -v the
// failure comes through the trace's driver too.
TEST(CliDump, ADumpThatCannotBeWrittenAtCloseFailsTheRunAndLeavesNothingBehind) {
#if defined(_WIN32)
    GTEST_SKIP() << "the run is held for the change by a signal@N:STOP, and Windows has no signals to raise";
#else
    const auto folder = ScratchFolder("dump-at-close");
    const struct {
        const char* name;
        fs::path path;
        std::function<void()> change;
        const char* why;
    } cases[] = {
        {"folder removed", folder / "gone" / "memory.bin", [&] { fs::remove_all(folder / "gone"); },
         "No such file or directory"},
        {"folder in the way", folder / "kept" / "memory.bin",
         [&] { fs::create_directory(folder / "kept" / "memory.bin"); }, "Is a directory"},
    };
    for (const bool verbose : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (verbose ? " with -v" : ""));
            if (fs::is_directory(c.path)) fs::remove(c.path);  // left in the way by the run before
            fs::create_directories(c.path.parent_path());
            CliRunOptions options;
            options.whileStopped = c.change;
            std::vector<std::string> args{"flash", "--yes",
                                          "--emulate=device=139,faults=signal@500:STOP,dump=" + c.path.string()};
            if (verbose) args.emplace_back("-v");
            const auto run = RunCli(args, options);
            EXPECT_EQ(run.exitStatus, 1);
            const std::string failure = "vantorelle-cli: the flash completed, but cannot write the memory dump to " +
                                        c.path.string() + ": " + c.why;
            const auto lines = run.ErrLines();
            if (verbose) {
                ASSERT_GE(lines.size(), 2u);
                EXPECT_EQ(lines[lines.size() - 2], failure);
                EXPECT_THAT(lines.back(), kEmulatorFileHint);
            } else {
                EXPECT_THAT(lines, ElementsAre(failure, kEmulatorFileHint));
            }
            EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Flash Complete!")));
        }
    }
    // Nothing but what the cases made: no half-written or temporary file.
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) left.push_back(entry.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{folder / "kept", folder / "kept" / "memory.bin"}));
#endif
}

}  // namespace
}  // namespace vt::test
