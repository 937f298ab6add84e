// Emulated adapters plugged in and pulled out while a program runs.

#include <gtest/gtest.h>

#include "emulator/EmulatorDriver.h"

using namespace vt;
using namespace vt::emu;
using std::chrono::milliseconds;

namespace {

// Adapters are numbered from 1 in the text but keyed from 0 in plugs: "2@1500" becomes key 1 with
// one span from 1500 ms and no end; adapter 1 has no plan and is absent from the map.
TEST(Plug, ReadsPlansAndRefusesWhatItCannotRead) {
    std::string error;
    const auto setup =
        ParseEmulatorSetup("adapter=programmer+serial+telemetry,plug=2@1500+3@0-2000@2500-4000@6000", EmulatorSpeed::Instant, error);
    ASSERT_TRUE(setup) << error;
    // An end of nullopt means the adapter stays plugged from then on.
    const std::map<std::size_t, PlugPlan> expected{
        {1, {{milliseconds(1500), std::nullopt}}},
        {2, {{milliseconds(0), milliseconds(2000)}, {milliseconds(2500), milliseconds(4000)}, {milliseconds(6000), std::nullopt}}},
    };
    EXPECT_EQ(setup->plugs, expected);

    // The spans of one adapter must be non-empty and strictly increasing (500-500 is empty, 800
    // starts before 900 ends), only the last may lack an end, an adapter may appear once, and 0 or
    // a number beyond adapter= is refused.
    const std::pair<const char*, const char*> refused[] = {
        // text                                       what the message names
        {"plug=1", "expected N@FROM"},
        {"plug=0@100", "expected N@FROM"},
        {"plug=1@x", "expected FROM or FROM-TO"},
        {"plug=1@100-", "expected FROM or FROM-TO"},
        {"plug=1@500-500", "must follow each other"},
        {"plug=1@0-900@800", "must follow each other"},
        {"plug=1@100@900", "without an end must come last"},
        {"plug=1@100+1@900", "adapter 1 given twice"},
        {"adapter=programmer,plug=2@100", "adapter 2 is not among the 1 of adapter="},
    };
    for (const auto& [text, named] : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseEmulatorSetup(text, EmulatorSpeed::Instant, error));
        // The error is only checked to contain the listed phrase, not to equal it.
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

// EMU2 comes at 1 s, goes at 2 s and comes back at 3 s; EMU1 is there all along.
class PluggedLater : public ::testing::Test {
protected:
    // Replacing plugClock with a lambda returning now lets each test move time by assigning now;
    // emu is declared after now, so it is destroyed first and the captured this never outlives
    // now.
    void SetUp() override {
        std::string error;
        auto setup = ParseEmulatorSetup("adapter=programmer+serial,plug=2@1000-2000@3000", EmulatorSpeed::Instant, error);
        ASSERT_TRUE(setup) << error;
        setup->plugClock = [this] { return now; };
        emu = std::make_unique<EmulatorDriver>(std::move(*setup));
    }
    std::vector<std::string> Listed() {
        std::vector<std::string> serials;
        for (const auto& a : emu->ListAdapters()) serials.push_back(a.serial);
        return serials;
    }
    // Opens by serial number the second adapter, the one with the plug plan.
    FtStatus Open(FtHandle& h) { return emu->FT_OpenEx("EMU2", FT_OPEN_BY_SERIAL_NUMBER, &h); }

    milliseconds now{0};
    std::unique_ptr<EmulatorDriver> emu;
};

TEST_F(PluggedLater, IsListedAndOpensOnlyWhilePluggedIn) {
    FtHandle h = nullptr;
    EXPECT_EQ(Listed(), std::vector<std::string>{"EMU1"});
    // At 0 ms EMU2 is not yet plugged.
    EXPECT_EQ(Open(h), FT_DEVICE_NOT_FOUND);
    now = milliseconds(1000);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"EMU1", "EMU2"}));
    ASSERT_EQ(Open(h), FT_OK);
    // A baud rate call succeeding shows the handle works, not just the open.
    EXPECT_EQ(emu->FT_SetBaudRate(h, 57600), FT_OK);
    // The first recorded call is the failed open above, so the two listings recorded nothing.
    EXPECT_EQ(emu->Calls().front().name, "FT_OpenEx") << "listing opens nothing";
}

TEST_F(PluggedLater, PulledOutItsHandleDiesAndItOpensAnewOncePluggedBackIn) {
    now = milliseconds(1500);
    FtHandle h = nullptr;
    ASSERT_EQ(Open(h), FT_OK);
    // 2000 ms is the end of the first span and already counts as pulled out.
    now = milliseconds(2000);
    std::uint8_t byte = 0;
    std::uint32_t n = 0;
    EXPECT_EQ(emu->FT_Write(h, &byte, 1, &n), FT_IO_ERROR);
    EXPECT_EQ(emu->FT_Read(h, &byte, 1, &n), FT_IO_ERROR);
    EXPECT_EQ(Listed(), std::vector<std::string>{"EMU1"});
    // Back in, the old handle stays dead until it is closed.
    now = milliseconds(3000);
    // At 3000 ms the adapter is back, yet the handle opened before it left still fails.
    EXPECT_EQ(emu->FT_Purge(h, FT_PURGE_RX), FT_IO_ERROR);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"EMU1", "EMU2"}));
    // Closing the dead handle succeeds and frees the serial for a new open.
    EXPECT_EQ(emu->FT_Close(h), FT_OK);
    FtHandle again = nullptr;
    ASSERT_EQ(Open(again), FT_OK);
    EXPECT_EQ(emu->FT_Purge(again, FT_PURGE_RX), FT_OK);
}

}  // namespace
