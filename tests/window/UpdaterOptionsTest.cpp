#include <gtest/gtest.h>

#include "window/UpdaterOptions.h"

namespace vt::window {
namespace {

struct OptionsCase {
    QStringList arguments;
    bool ok;
    std::string driver;
    std::optional<std::string> emulate;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.arguments.join(' ').toStdString(); }

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, Parse) {
    const auto& c = GetParam();
    UpdaterOptions options;
    std::string error;
    ASSERT_EQ(ParseUpdaterOptions(c.arguments, options, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.driver.name, c.driver);
    EXPECT_EQ(options.driver.emulateSpec, c.emulate);
    // The window's emulated link runs at real-time speed unless the set-up text says otherwise.
    EXPECT_EQ(options.driver.emulatorSpeed, EmulatorSpeed::RealTime);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Options,
    ::testing::Values(OptionsCase{{}, true, "auto", std::nullopt},
                      OptionsCase{{"--emulate"}, true, "auto", ""},
                      OptionsCase{{"--emulate=device=32,faults=noreply@3"}, true, "auto", "device=32,faults=noreply@3"},
                      OptionsCase{{"--driver", "d2xx"}, true, "d2xx", std::nullopt},
                      OptionsCase{{"--driver=libftdi"}, true, "libftdi", std::nullopt},
                      OptionsCase{{"--driver"}, false, "", std::nullopt},
                      OptionsCase{{"--emulat"}, false, "", std::nullopt},
                      OptionsCase{{"device=1"}, false, "", std::nullopt}));

TEST(Options, AdapterTakesASerialNumber) {
    for (const QStringList& arguments : {QStringList{"--adapter", "A1B2"}, QStringList{"--adapter=A1B2"}}) {
        UpdaterOptions options;
        std::string error;
        ASSERT_TRUE(ParseUpdaterOptions(arguments, options, error)) << error;
        EXPECT_EQ(options.adapterSerial, "A1B2");
    }
    for (const QStringList& arguments : {QStringList{"--adapter"}, QStringList{"--adapter="}}) {
        UpdaterOptions options;
        std::string error;
        EXPECT_FALSE(ParseUpdaterOptions(arguments, options, error));
        EXPECT_NE(error.find("--adapter"), std::string::npos);
    }
    UpdaterOptions none;
    std::string error;
    ASSERT_TRUE(ParseUpdaterOptions({}, none, error));
    EXPECT_EQ(none.adapterSerial, std::nullopt);
}

}  // namespace
}  // namespace vt::window
