// Every decorator of a driver passes on what the backend is and can do, one
// capability at a time changed from its default: a decorator that dropped one would
// make the program pick another adapter or end another way when it wraps the driver.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "cli/reporting/TraceDriver.h"
#include "station/SilenceWatchDriver.h"
#include "core/ForwardingDriver.h"
#include "emulator/EmulatorDriver.h"

namespace vt::test {
namespace {

// A driver that says it is the backend `capabilities` describe.
class Claiming final : public ForwardingDriver {
public:
    Claiming(AdapterDriver& inner, DriverCapabilities capabilities)
        : ForwardingDriver(inner), capabilities_(std::move(capabilities)) {}
    DriverCapabilities Capabilities() const override { return capabilities_; }

private:
    DriverCapabilities capabilities_;
};

TEST(DriverDecorators, PassEachCapabilityOnWhole) {
    const DriverCapabilities backends[] = {
        {.name = "d2xx", .emulated = false, .listsWithoutOpening = false},
        {.name = "emulator", .emulated = true, .listsWithoutOpening = true},
        {.name = "libftdi", .emulated = false, .listsWithoutOpening = true},
    };
    emu::EmulatorDriver emulator{emu::EmulatorSetup{}};
    std::ostringstream trace;
    const std::function<std::unique_ptr<AdapterDriver>(std::unique_ptr<AdapterDriver>)> decorators[] = {
        [&](auto inner) { return std::make_unique<cli::TraceDriver>(std::move(inner), trace); },
        [](auto inner) { return std::make_unique<cli::SilenceWatchDriver>(std::move(inner)); },
    };
    for (const auto& backend : backends) {
        SCOPED_TRACE(backend.name);
        for (const auto& decorate : decorators) {
            const auto driver = decorate(std::make_unique<Claiming>(emulator, backend));
            EXPECT_EQ(driver->Capabilities(), backend);
            EXPECT_EQ(driver->ListsWithoutOpening(), backend.listsWithoutOpening);
            EXPECT_EQ(driver->IsEmulated(), backend.emulated);
        }
    }
}

}  // namespace
}  // namespace vt::test
