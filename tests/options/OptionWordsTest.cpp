// The same option words mean the same to the command line and to the windows: one
// table of cases, each read by both parsers (the command line's after a command that
// takes every window option), on each platform the programs are built for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/WindowOptions.h"
#include "options/Options.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;

struct OptionWordsCase {
    std::vector<std::string> arguments;
    bool ok;
    std::string driver;  // when ok
    std::optional<std::string> emulate;
    std::optional<std::string> adapter;
    std::string errorHolds;  // when not ok: what both messages must say
};

void PrintTo(const OptionWordsCase& c, std::ostream* os) { *os << testing::PrintToString(c.arguments); }

const OptionWordsCase kCases[] = {
    {{}, true, "auto", std::nullopt, std::nullopt, ""},
    {{"--emulate"}, true, "auto", "", std::nullopt, ""},
    {{"--emulate=device=32,faults=noreply@3"}, true, "auto", "device=32,faults=noreply@3", std::nullopt, ""},
    {{"--driver", "d2xx"}, true, "d2xx", std::nullopt, std::nullopt, ""},
    {{"--driver=libftdi"}, true, "libftdi", std::nullopt, std::nullopt, ""},
    {{"--driver=emulator"}, true, "emulator", std::nullopt, std::nullopt, ""},
    {{"--adapter", "A1B2"}, true, "auto", std::nullopt, "A1B2", ""},
    {{"--adapter=A1B2", "--emulate"}, true, "auto", "", "A1B2", ""},
    {{"--adapter=-x"}, true, "auto", std::nullopt, "-x", ""},
    {{"-h"}, true, "auto", std::nullopt, std::nullopt, ""},
    {{"--version", "--"}, true, "auto", std::nullopt, std::nullopt, ""},
    {{"--driver"}, false, "", std::nullopt, std::nullopt, "--driver needs a name ("},
    {{"--driver="}, false, "", std::nullopt, std::nullopt, "--driver needs a name ("},
    {{"--adapter"}, false, "", std::nullopt, std::nullopt, "--adapter needs"},
    {{"--adapter="}, false, "", std::nullopt, std::nullopt, "--adapter needs"},
    // An option's value never looks like an option: the user forgot the value.
    {{"--adapter", "-x"}, false, "", std::nullopt, std::nullopt, "--adapter needs"},
    {{"--adapter", "A", "--adapter", "B"}, false, "", std::nullopt, std::nullopt, "--adapter is given twice"},
    {{"--driver", "d2xx", "--driver=emulator"}, false, "", std::nullopt, std::nullopt, "--driver is given twice"},
    {{"--emulate", "--emulate=device=1"}, false, "", std::nullopt, std::nullopt, "--emulate is given twice"},
    {{"--emulate", "device=1"}, false, "", std::nullopt, std::nullopt, "write --emulate=device=1"},
    {{"--emulat"}, false, "", std::nullopt, std::nullopt, "unknown option '--emulat'"},
    {{"--help=1"}, false, "", std::nullopt, std::nullopt, "unknown option '--help=1'"},
    {{"-hx"}, false, "", std::nullopt, std::nullopt, "unknown option '-hx'"},
    {{"device=1"}, false, "", std::nullopt, std::nullopt, "unexpected argument 'device=1'"},
    {{"--", "--emulate"}, false, "", std::nullopt, std::nullopt, "unexpected argument '--emulate'"},
    {{"--fa\x1b[2J"}, false, "", std::nullopt, std::nullopt, "unknown option '--fa\\x1B[2J'"},
};

class OptionWords : public testing::TestWithParam<OptionWordsCase> {};

TEST_P(OptionWords, MeanTheSameToTheCommandLineAndTheWindows) {
    const auto& c = GetParam();
    form::WindowOptions window;
    std::string windowError;
    const bool windowOk = form::ParseWindowOptions(c.arguments, window, windowError);

    std::vector<std::string_view> words{"identify"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    cli::Options line;
    std::string lineError;
    const bool lineOk = cli::ParseOptions(words, line, lineError);

    ASSERT_EQ(windowOk, c.ok) << windowError;
    ASSERT_EQ(lineOk, c.ok) << lineError;
    if (!c.ok) {
        EXPECT_THAT(windowError, HasSubstr(c.errorHolds));
        EXPECT_THAT(lineError, HasSubstr(c.errorHolds));
        return;
    }
    for (const DriverChoice& driver : {window.driver, line.driver}) {
        EXPECT_EQ(driver.name, c.driver);
        EXPECT_EQ(driver.emulateSpec, c.emulate);
    }
    EXPECT_EQ(window.adapterSerial, c.adapter);
    EXPECT_EQ(line.adapterSerial, c.adapter);
    // The window's emulated link runs at real-time speed unless the set-up text says otherwise.
    EXPECT_EQ(window.driver.emulatorSpeed, EmulatorSpeed::RealTime);
}

INSTANTIATE_TEST_SUITE_P(BothParsers, OptionWords, testing::ValuesIn(kCases));

}  // namespace
}  // namespace vt::test
