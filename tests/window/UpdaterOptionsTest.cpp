/*
 * Checks that the updater's usage text offers the Linux adapter drivers and --adapter, and that a
 * --driver without a name fails parsing with an error listing the choices.
 */
#include <gtest/gtest.h>

#include "form/WindowOptions.h"

namespace vt::test {
namespace {

TEST(WindowUsage, OffersTheBackendsOfLinux) {
    const std::string usage = form::WindowUsage("vantorelle-updater");
    EXPECT_NE(usage.find("adapter driver: auto (default), libftdi, d2xx or emulator\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("--adapter SERIAL"), std::string::npos) << usage;
    form::WindowOptions options;
    std::string error;
    ASSERT_FALSE(form::ParseWindowOptions({"--driver"}, options, error));
    EXPECT_EQ(error, "--driver needs a name (auto, libftdi, d2xx or emulator)");
}

}  // namespace
}  // namespace vt::test
