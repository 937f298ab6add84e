#pragma once
// The window's command line as both windows read it: one table, run by the Qt
// window's tests and by the Win32 window's, each on its own platform.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "form/WindowOptions.h"

namespace vt::test {

struct WindowOptionCase {
    std::vector<std::string> arguments;
    bool ok;
    std::string driver;  // when ok
    std::optional<std::string> emulate;
    std::optional<std::string> adapter;
    std::string errorHolds;  // when not ok: what the message must name
};

inline void PrintTo(const WindowOptionCase& c, std::ostream* os) { *os << testing::PrintToString(c.arguments); }

inline const WindowOptionCase kWindowOptionCases[] = {
    {{}, true, "auto", std::nullopt, std::nullopt, ""},
    {{"--emulate"}, true, "auto", "", std::nullopt, ""},
    {{"--emulate=device=32,faults=noreply@3"}, true, "auto", "device=32,faults=noreply@3", std::nullopt, ""},
    {{"--driver", "d2xx"}, true, "d2xx", std::nullopt, std::nullopt, ""},
    {{"--driver=libftdi"}, true, "libftdi", std::nullopt, std::nullopt, ""},
    {{"--driver=emulator"}, true, "emulator", std::nullopt, std::nullopt, ""},
    {{"--adapter", "A1B2"}, true, "auto", std::nullopt, "A1B2", ""},
    {{"--adapter=A1B2", "--emulate"}, true, "auto", "", "A1B2", ""},
    {{"--driver"}, false, "", std::nullopt, std::nullopt, "--driver"},
    {{"--adapter"}, false, "", std::nullopt, std::nullopt, "--adapter"},
    {{"--adapter="}, false, "", std::nullopt, std::nullopt, "--adapter"},
    {{"--emulat"}, false, "", std::nullopt, std::nullopt, "'--emulat'"},
    {{"device=1"}, false, "", std::nullopt, std::nullopt, "'device=1'"},
    {{"--fast"}, false, "", std::nullopt, std::nullopt, "'--fast'"},
};

class WindowOptionsTable : public testing::TestWithParam<WindowOptionCase> {};

TEST_P(WindowOptionsTable, ReadAsTheTableSays) {
    const auto& c = GetParam();
    form::WindowOptions options;
    std::string error;
    ASSERT_EQ(form::ParseWindowOptions(c.arguments, options, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.errorHolds), std::string::npos) << error;
        return;
    }
    EXPECT_EQ(options.driver.name, c.driver);
    EXPECT_EQ(options.driver.emulateSpec, c.emulate);
    EXPECT_EQ(options.adapterSerial, c.adapter);
    // The window's emulated link runs at real-time speed unless the set-up text says otherwise.
    EXPECT_EQ(options.driver.emulatorSpeed, EmulatorSpeed::RealTime);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WindowOptionsTable, testing::ValuesIn(kWindowOptionCases));

}  // namespace vt::test
