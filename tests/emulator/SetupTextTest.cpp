// The emulated set-up's text form.

#include <gtest/gtest.h>

#include <csignal>

#include "emulator/EmulatorSetup.h"

using namespace vt;
using namespace vt::emu;

namespace {

// Each refused text must fail, quote the offending pair in double quotes and fit on one line;
// inside a list only the bad item is named ("flood@4"), and with a repeated key the second pair
// ("type=2").
TEST(SetupText, RejectsBadPairsNamingThem) {
    const std::pair<const char*, const char*> cases[] = {
        // text                                  the pair the message names
        {"type=300", "type=300"},
        {"if=32", "if=32"},
        {"adapter=usb", "adapter=usb"},
        {"foo=1", "foo=1"},
        {"device=1,adapter=programmer+usb", "adapter=programmer+usb"},
        {"adapter=serial:gone", "adapter=serial:gone"},
        {"cpu=0x100", "cpu=0x100"},
        {"installed=2.4", "installed=2.4"},
        {"if=32:", "if=32:"},
        {"words=4000", "words=4000"},
        {"addressing=bit", "addressing=bit"},
        {"device=15", "device=15"},
        {"speed=fast", "speed=fast"},
        {"seed=-1", "seed=-1"},
        {"faults=noreply@0", "faults=noreply@0"},
        {"faults=noreply@3;flood@4", "flood@4"},
        {"faults=random@2", "random@2"},
        {"faults=fail@FT_Nothing", "fail@FT_Nothing"},
        {"faults=noreply@1-600000;short@600001-1000001", "short@600001-1000001"},
        {"type=1,type=2", "type=2"},
        {"type", "type"},
        {"dump=", "dump="},
        {"calls=", "calls="},
        {"faults=signal@3", "signal@3"},
        {"faults=signal@0:TERM", "signal@0:TERM"},
        {"faults=signal@3:KILL", "signal@3:KILL"},
#if defined(_WIN32)
        // No signals to raise there: refused rather than run without them.
        {"faults=signal@7:TERM", "signal@7:TERM"},
#endif
    };
    for (const auto& [text, pair] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseEmulatorSetup(text, EmulatorSpeed::Instant, error));
        // The quotes are built around the pair so a bare substring elsewhere in the message does
        // not match.
        EXPECT_NE(error.find(std::string("\"") + pair + "\""), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

#if defined(_WIN32)
// Empty on Windows, so ReadsEveryKey adds no signal items and expects no raised signals.
const std::string kSignalFaults;
const std::map<std::uint32_t, int> kRaisedSignals;
#else
// 7 and 8 are exchange numbers, away from those of the other fault items in ReadsEveryKey.
const std::string kSignalFaults = ";signal@7:TERM;signal@8:STOP";
const std::map<std::uint32_t, int> kRaisedSignals{{7, SIGTERM}, {8, SIGSTOP}};
#endif

// A leading space and hex values are accepted; "if=31:207" fills interfaceP and interfaceQ,
// adapters keep their order with ":busy" marking only the second InUse, and refuse@4-5 fills both
// exchanges.
TEST(SetupText, ReadsEveryKey) {
    std::string error;
    const auto setup = ParseEmulatorSetup(
        " type=0x45, cpu=13,installed=0x23,if=31:207,adapter=serial+programmer:busy,speed=real,seed=0x10,"
        "words=8192,addressing=byte,dump=/tmp/memory.bin,calls=/tmp/calls.txt,"
        "faults=noreply@2;refuse@4-5;disconnect@9;random@0.25:short+echo" + kSignalFaults, EmulatorSpeed::Instant,
        error);
    ASSERT_TRUE(setup) << error;
    const DeviceConfig& d = setup->device;
    EXPECT_EQ(d.typeCode, 0x45);
    EXPECT_EQ(d.cpuCode, 13);
    EXPECT_EQ(d.installedVersion, 0x23);
    EXPECT_EQ(d.interfaceP, 31);
    EXPECT_EQ(d.interfaceQ, 207);
    EXPECT_EQ(d.words, 8192u);
    // Byte addressing with 8192 words gives 16384 bytes of memory, two per word.
    EXPECT_EQ(d.memory.size(), 16384u);
    EXPECT_EQ(d.addressing, Addressing::Byte);
    EXPECT_EQ(setup->adapters, (std::vector<AdapterKindCode>{kSerialLink, kDeviceProgrammer}));
    EXPECT_EQ(setup->adapterAccess, (std::vector<AdapterAccess>{AdapterAccess::Free, AdapterAccess::InUse}));
    EXPECT_EQ(setup->speed, EmulatorSpeed::RealTime);
    EXPECT_EQ(setup->seed, 16u);
    EXPECT_EQ(setup->dumpPath, "/tmp/memory.bin");
    EXPECT_EQ(setup->callsPath, "/tmp/calls.txt");
    const FaultScript& f = setup->faults;
    EXPECT_EQ(f.raisedSignals, kRaisedSignals);
    EXPECT_EQ(f.perExchange, (std::map<std::uint32_t, FaultKind>{
                                 {2, FaultKind::NoReply}, {4, FaultKind::Refuse}, {5, FaultKind::Refuse}}));
    // disconnect@9 goes into disconnectAfter, not into perExchange.
    EXPECT_EQ(f.disconnectAfter, 9u);
    EXPECT_DOUBLE_EQ(f.randomRate, 0.25);
    EXPECT_EQ(f.randomKinds, (std::vector{FaultKind::Short, FaultKind::Echo}));
}

TEST(SetupText, DefaultsAndDerivedAddressing) {
    std::string error;
    // Empty text gives type 1 on a single programmer adapter, at the speed the caller passed.
    const auto plain = ParseEmulatorSetup("", EmulatorSpeed::RealTime, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->device.typeCode, 1);
    EXPECT_EQ(plain->adapters, std::vector<AdapterKindCode>{kDeviceProgrammer});
    EXPECT_EQ(plain->speed, EmulatorSpeed::RealTime);  // the caller's default

    // Without addressing=, the CPU code decides: word up to 14, byte from 15.
    for (const auto& [text, addressing] : {std::pair{"cpu=14", Addressing::Word}, std::pair{"cpu=15", Addressing::Byte},
                                           std::pair{"device=12,cpu=14", Addressing::Word},
                                           std::pair{"cpu=15,addressing=word", Addressing::Word}}) {
        SCOPED_TRACE(text);
        const auto setup = ParseEmulatorSetup(text, EmulatorSpeed::Instant, error);
        ASSERT_TRUE(setup) << error;
        // An explicit addressing= wins over the CPU code, and device= does not change the rule.
        EXPECT_EQ(setup->device.addressing, addressing);
    }
}

}  // namespace
