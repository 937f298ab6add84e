// Units that come and go on an emulated adapter.

#include <gtest/gtest.h>

#include "emulator/EmulatedRig.h"
#include "emulator/EmulatorSetup.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "protocol/Frames.h"

using namespace vt;
using vt::test::EmulatedRig;

namespace {

bool HelloAnswered(EmulatedRig& rig) {
    protocol::BuildHello(rig.State());
    return ExchangeFrame(rig.context, protocol::kHelloLength) && protocol::IsHelloReply(rig.State());
}

// Hellos until one is answered (true) or `tries` went unanswered.
bool WaitForUnit(EmulatedRig& rig, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (HelloAnswered(rig)) return true;
    }
    return false;
}

// Hellos a read time-out apart, as a waiting host makes them, until one goes
// unanswered (true) or `tries` were answered.
bool WaitForUnitToGo(EmulatedRig& rig, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (!HelloAnswered(rig)) return true;
        rig.Receive(1);  // nothing comes: a pause of one read time-out
    }
    return false;
}

std::uint8_t Identify(EmulatedRig& rig) {
    rig.State().OperationResult = 0;
    CheckDevice(rig.context);
    return rig.State().CatalogueKey;
}

TEST(UnitSequence, ParsesListsPausesAndItemsAndRefusesWhatItCannotRead) {
    std::string error;
    const auto setup = emu::ParseEmulatorSetup(
        "adapter=programmer+serial,units=1,9@200(writefail@40;stay@3000),12|32(takeaway@7;disconnect@9),seed=3",
        EmulatorSpeed::Instant, error);
    ASSERT_TRUE(setup) << error;
    ASSERT_EQ(setup->units.size(), 2u);
    ASSERT_EQ(setup->units[0].size(), 3u);
    EXPECT_EQ(setup->units[0][1].key, 9);
    EXPECT_EQ(setup->units[0][1].pauseMs, 200u);
    EXPECT_EQ(setup->units[0][1].stayMs, 3000u);
    EXPECT_EQ(setup->units[0][1].faults.perExchange.at(40), emu::FaultKind::WriteFail);
    EXPECT_EQ(setup->units[0][2].pauseMs, emu::kDefaultUnitPauseMs);
    EXPECT_EQ(setup->units[1][0].takeAwayAfter, 7u);
    EXPECT_EQ(setup->units[1][0].faults.disconnectAfter, 9u);
    EXPECT_EQ(setup->seed, 3u);

    const std::pair<const char*, const char*> refused[] = {
        // text                                         what the message names
        {"units=1,15", "unit \"15\""},
        {"units=1@x", "unit \"1@x\""},
        {"units=1(stay@x)", "unit \"1(stay@x)\""},
        {"units=1(noreply@2", "unit \"1(noreply@2\""},
        {"units=1(takeaway@0)", "takeaway@N"},
        {"units=1(signal@3:TERM)", "belongs in faults="},
        {"units=1(flood@3)", "flood@3"},
        {"adapter=programmer+serial+telemetry,units=1|2", "2 lists of units for 3 adapters"},
    };
    for (const auto& [text, named] : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(emu::ParseEmulatorSetup(text, EmulatorSpeed::Instant, error));
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

TEST(UnitSequence, UnitsAppearAfterTheirPauseAndLeaveOnceTheHostIsBackToWaiting) {
    EmulatedRig rig("units=1@2000,9@1000(stay@1500)", BuiltInResources());
    rig.Open();
    const auto start = rig.Emu().VirtualTime();
    ASSERT_TRUE(WaitForUnit(rig, 20));
    EXPECT_GE(rig.Emu().VirtualTime() - start, std::chrono::milliseconds(1600));  // 2 s from the start
    EXPECT_EQ(Identify(rig), 1);
    // Identified, it stays while the host works on it...
    EXPECT_TRUE(HelloAnswered(rig));
    EXPECT_EQ(Identify(rig), 1);
    // ...and goes once the host has only said hello twice, after its stay (default 0.5 s).
    ASSERT_TRUE(WaitForUnitToGo(rig, 10));

    const auto gone = rig.Emu().VirtualTime();
    ASSERT_TRUE(WaitForUnit(rig, 20));
    EXPECT_GE(rig.Emu().VirtualTime() - gone, std::chrono::milliseconds(750));
    EXPECT_EQ(Identify(rig), 9);
    const auto served = rig.Emu().VirtualTime();
    ASSERT_TRUE(WaitForUnitToGo(rig, 30));
    EXPECT_GE(rig.Emu().VirtualTime() - served, std::chrono::milliseconds(1500));

    // The sequence is over: nothing answers any more.
    EXPECT_FALSE(WaitForUnit(rig, 40));
    const auto units = rig.Emu().Units(0);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].key, 1);
    EXPECT_EQ(units[1].key, 9);
    EXPECT_FALSE(units[1].present);
}

// A flash says hello on its way (after staging a loader, say) and may then be quiet
// for longer than a unit's stay: one hello between the host's work is not the host
// back to waiting, and the unit must not leave under the flash.
TEST(UnitSequence, OneHelloAmidTheWorkDoesNotSendTheUnitAway) {
    EmulatedRig rig("units=1@300", BuiltInResources());
    rig.Open();
    ASSERT_TRUE(WaitForUnit(rig, 10));
    EXPECT_EQ(Identify(rig), 1);
    ASSERT_TRUE(HelloAnswered(rig));
    const auto quietFrom = rig.Emu().VirtualTime();
    while (rig.Emu().VirtualTime() - quietFrom < std::chrono::milliseconds(3 * emu::kDefaultUnitStayMs)) {
        rig.Receive(1);  // nothing asked: the host is busy elsewhere
    }
    rig.State().CatalogueKey = 0;
    EXPECT_EQ(Identify(rig), 1) << "the unit left after a single hello";
    EXPECT_EQ(rig.State().OperationResult, 0);
    ASSERT_EQ(rig.Emu().Units(0).size(), 1u);
    EXPECT_TRUE(rig.Emu().Units(0).front().present);
}

// A station may see thousands of units: only the latest keep their memory.
TEST(UnitSequence, KeepsTheMemoryOfTheLatestUnitsOnly) {
    const std::size_t kept = emu::UnitLine::kUnitsWithMemory;
    std::string units = "units=1";
    for (std::size_t i = 1; i < kept + 2; ++i) units += ",1";
    EmulatedRig rig(units, BuiltInResources());
    rig.Open();
    for (std::size_t i = 0; i < kept + 2; ++i) {
        ASSERT_TRUE(WaitForUnit(rig, 10)) << i;
        ASSERT_EQ(Identify(rig), 1) << i;
        ASSERT_TRUE(WaitForUnitToGo(rig, 10)) << i;
    }
    const auto snapshots = rig.Emu().Units(0);
    ASSERT_EQ(snapshots.size(), kept + 2);
    EXPECT_TRUE(snapshots[0].memory.empty());
    EXPECT_TRUE(snapshots[1].memory.empty());
    for (std::size_t i = 2; i < snapshots.size(); ++i) EXPECT_EQ(snapshots[i].memory.size(), 8192u) << i;
}

TEST(UnitSequence, EachUnitCountsItsOwnExchangesForItsFaults) {
    // The identity read is each unit's third exchange (after the waiting hello and
    // identification's own); only the second unit fails it.
    EmulatedRig rig("units=1@300,1@300(noreply@3)", BuiltInResources());
    rig.Open();
    ASSERT_TRUE(WaitForUnit(rig, 10));
    CheckDevice(rig.context);
    EXPECT_TRUE(rig.screen.messages.empty());
    ASSERT_TRUE(WaitForUnitToGo(rig, 10));
    ASSERT_TRUE(WaitForUnit(rig, 10));
    rig.State().OperationResult = 0;
    CheckDevice(rig.context);
    ASSERT_EQ(rig.screen.messages.size(), 1u);
    EXPECT_EQ(rig.screen.messages[0].text, "Error reading device!");
}

TEST(UnitSequence, UnitTakenAwayMidWayStopsAnsweringButTheAdapterStays) {
    EmulatedRig rig("units=1@300(takeaway@3),9@300", BuiltInResources());
    rig.Open();
    ASSERT_TRUE(WaitForUnit(rig, 10));
    EXPECT_EQ(Identify(rig), 1);  // the identity read was its last answer
    EXPECT_FALSE(HelloAnswered(rig));
    ASSERT_TRUE(WaitForUnit(rig, 10));
    EXPECT_EQ(Identify(rig), 9);
    EXPECT_EQ(rig.Emu().Units(0).front().exchanges, 3u);
}

TEST(UnitSequence, AUnitCanUnplugItsAdapter) {
    EmulatedRig rig("adapter=programmer+serial,units=1@300(disconnect@1)|1", BuiltInResources());
    rig.Open();
    ASSERT_TRUE(WaitForUnit(rig, 10));  // the hello's reply can still be read
    EXPECT_FALSE(HelloAnswered(rig));
    EXPECT_EQ(rig.State().LinkStatus, FT_IO_ERROR);
    const auto listed = rig.Emu().ListAdapters();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].serial, "EMU2");
}

}  // namespace
