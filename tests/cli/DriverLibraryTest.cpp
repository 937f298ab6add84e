// A D2XX library named by VANTORELLE_D2XX_LIBRARY that cannot be loaded is a usage
// error under every driver choice, in one line that names it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/CliProcess.h"
#include "drivers/DriverChoice.h"
#include "support/Scratch.h"

namespace vt::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::SizeIs;

TEST(CliDriverLibrary, ANamedLibraryThatDoesNotLoadIsRefusedNamingIt) {
    const std::string folder = std::filesystem::temp_directory_path().string();
#if defined(_WIN32)
    // The loader's own words there, with the error's number.
    const auto text = ScratchRoot() / "vt-not-a-library.dll";
    std::ofstream(text) << "not a library\n";
    const char* notALibrary = "(error ";
    const char* aFolder = "(error ";
#else
    const std::filesystem::path text = "/etc/passwd";
    const char* notALibrary = "invalid ELF header";
    const char* aFolder = "Is a directory";
#endif
    const struct {
        std::string library;
        const char* why;
    } libraries[] = {
        {text.string(), notALibrary},
        {folder, aFolder},
        {VT_STANDIN_WITHOUT_PURGE_PATH, "has no FT_Purge"},
    };
    // Every backend this build offers, and the emulator asked for with --emulate.
    std::vector<std::vector<std::string>> commands{{"list"}, {"identify", "--emulate"}};
    for (const auto name : DriverNames()) commands.push_back({"identify", "--driver", std::string(name)});
    for (const auto& l : libraries) {
        for (const auto& command : commands) {
            SCOPED_TRACE(l.library + " with " + command.back());
            CliRunOptions options;
            options.environment = {"VANTORELLE_D2XX_LIBRARY=" + l.library};
            const auto run = RunCli(command, options);
            EXPECT_EQ(run.exitStatus, 2);
            const auto lines = run.ErrLines();
            ASSERT_THAT(lines, SizeIs(2));
            EXPECT_THAT(lines[0], AllOf(HasSubstr("VANTORELLE_D2XX_LIBRARY"), HasSubstr(l.library), HasSubstr(l.why)));
            EXPECT_EQ(lines[1], "vantorelle-cli: try next: set VANTORELLE_D2XX_LIBRARY to the path of a D2XX library "
                                "that loads, or unset it to use the system's.");
        }
    }
}

// An empty VANTORELLE_D2XX_LIBRARY names no library: the platform's own is loaded, as
// when it is not set at all.
TEST(CliDriverLibrary, AnEmptyNameMeansThePlatformsLibrary) {
    for (const auto& command : std::vector<std::vector<std::string>>{{"identify", "--driver", "d2xx"}, {"list"}}) {
        SCOPED_TRACE(command.back());
        const auto unset = RunCli(command);
        CliRunOptions options;
        options.environment = {"VANTORELLE_D2XX_LIBRARY="};
        const auto empty = RunCli(command, options);
        EXPECT_EQ(empty.exitStatus, unset.exitStatus);
        EXPECT_EQ(empty.err, unset.err);
        EXPECT_EQ(empty.out, unset.out);
    }
}

}  // namespace
}  // namespace vt::test
