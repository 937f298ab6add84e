// Which command takes which option is decided by the option table alone: the parser
// takes an option with a command exactly when that command's own help lists it, and
// the help offers the driver backends of the platform it was built for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/ListedWithOr.h"
#include "form/WindowOptions.h"
#include "options/Options.h"

namespace vt::test {
namespace {

// A command line that gives `row` to `command`, with whatever else both need.
std::vector<std::string> LineGiving(const options::CommandRow& command, const options::OptionRow& row) {
    std::vector<std::string> words{std::string(command.name)};
    if (command.command == options::Command::Read) words.push_back("backup.bin");
    if (command.command == options::Command::Report) words.push_back("units.jsonl");
    using options::Option;
    if (row.option == Option::Force || row.option == Option::Format) words.insert(words.end(), {"--image", "x.bin"});
    words.push_back(std::string(row.spec.name));
    const std::pair<Option, const char*> values[] = {{Option::Adapter, "A1"}, {Option::Image, "x.bin"},
                                                     {Option::Format, "dump"}, {Option::Count, "2"},
                                                     {Option::Driver, "auto"}, {Option::Log, "runs.jsonl"},
                                                     {Option::Since, "2026-12-13"}, {Option::Until, "2026-12-14"},
                                                     {Option::Html, "report.html"}};
    for (const auto& [option, value] : values) {
        if (row.option == option) words.push_back(value);
    }
    return words;
}

TEST(CommandHelp, ListsExactlyTheOptionsTheCommandTakes) {
    for (const auto& command : options::CommandTable()) {
        if (command.command == options::Command::Help) continue;  // its usage is the help itself
        const std::string usage = cli::CommandUsageText(command.command);
        for (const auto& row : options::OptionTable()) {
            if (options::Holds(row.commands, options::Command::None)) continue;  // --help, --version: everywhere
            const auto words = LineGiving(command, row);
            SCOPED_TRACE(testing::PrintToString(words));
            const std::vector<std::string_view> args(words.begin(), words.end());
            cli::Options parsed;
            std::string error;
            const bool taken = cli::ParseOptions(args, parsed, error);
            EXPECT_EQ(taken, usage.find("\n  " + std::string(row.shown)) != std::string::npos) << error << "\n" << usage;
        }
    }
}

// The station drives the adapters named with --adapter (once each).
TEST(CommandHelp, StationListsAdapter) {
    EXPECT_THAT(cli::CommandUsageText(options::Command::Station), testing::HasSubstr("\n  --adapter SERIAL"));
    const std::string usage = cli::UsageText();
    const auto adapter = usage.find("  --adapter SERIAL");
    ASSERT_NE(adapter, std::string::npos);
    EXPECT_THAT(usage.substr(adapter, usage.find("\n  --", adapter + 1) - adapter), testing::HasSubstr("station"));
}

// Both front ends offer the backends this build can load, and no other.
TEST(CommandHelp, OffersThePlatformsBackends) {
    const std::string line = cli::UsageText();
    const std::string window = form::WindowUsage("vantorelle-updater");
    for (const std::string_view backend : {"libftdi", "d2xx", "emulator"}) {
        SCOPED_TRACE(backend);
        const bool offered = std::ranges::find(DriverNames(), backend) != DriverNames().end();
        EXPECT_EQ(line.find(backend) != std::string::npos, offered);
        EXPECT_EQ(window.find(backend) != std::string::npos, offered);
    }
    EXPECT_THAT(line, testing::HasSubstr("adapter driver: auto (default), " + ListedWithOr(DriverNames().subspan(1))));
}

}  // namespace
}  // namespace vt::test
