/*
 * Drives CheckDevice, the identification behind the Find Device button, against an emulated set-up
 * described by a spec string such as "device=12,faults=noreply@3". Identified builds and opens the
 * rig, runs the check once, and turns the emulator's recorded driver calls into read addresses or
 * a readable trace. Each test compares that trace, the shown message, the operation result or the
 * filled-in state against cases written out in the test. Faults and device details come from the
 * spec, or from poking the emulator's memory before a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/FormatConstants.h"
#include "emulator/DeviceProfiles.h"
#include "emulator/EmulatedRig.h"
#include "identify/Catalogue.h"
#include "identify/CheckDevice.h"
#include "identify/VersionText.h"
#include "images/BuiltInResources.h"
#include "images/Decoder.h"

using namespace vt;
using vt::test::EmulatedRig;
using vt::test::ShownMessage;

namespace {

// Runs identification on an opened emulated set-up, as the Find Device button does.
struct Identified {
    // The rig is opened before the first run, so each Identified starts from a connected set-up.
    explicit Identified(std::string_view spec) : rig(spec, BuiltInResources()) {
        rig.Open();
        Run();
    }
    void Run() {
        // OperationResult is reset before each run so a second Run, as the key-without-row test
        // makes, starts from 0 instead of the previous outcome.
        rig.State().OperationResult = 0;
        CheckDevice(rig.context);
    }
    // The memory-read addresses the host asked for, in order.
    std::vector<std::uint32_t> ReadAddresses() const {
        std::vector<std::uint32_t> addresses;
        for (const auto& call : rig.Emu().Calls())
            if (call.name == "FT_Write" && call.data.size() == 4 && call.data[0] == 'R' && call.data[1] == 'M')
                addresses.push_back(call.data[2] + 256u * call.data[3]);
        return addresses;
    }
    // The purges, requests and reads the host made, in order: "purge 3" (the mask),
    // the request ("QDT", "RM 16", "IF") and "read 12" (the count asked for).
    std::vector<std::string> Trace() const {
        std::vector<std::string> trace;
        for (const auto& call : rig.Emu().Calls()) {
            // For a purge the first argument is the mask, for a read the count asked for; any
            // write other than a memory read is kept as its raw bytes, so "QDT" and "IF" appear as
            // text.
            if (call.name == "FT_Purge") trace.push_back("purge " + std::to_string(call.args.at(0)));
            if (call.name == "FT_Read") trace.push_back("read " + std::to_string(call.args.at(0)));
            if (call.name != "FT_Write") continue;
            if (call.data.size() == 4 && call.data[0] == 'R' && call.data[1] == 'M')
                trace.push_back("RM " + std::to_string(call.data[2] + 256u * call.data[3]));
            else
                trace.emplace_back(call.data.begin(), call.data.end());
        }
        return trace;
    }
    bool SentInterfaceQuery() const {
        return std::any_of(rig.Emu().Calls().begin(), rig.Emu().Calls().end(), [](const auto& call) {
            // Only the exact two-byte write "IF" counts as the interface query.
            return call.name == "FT_Write" && call.data == std::vector<std::uint8_t>{'I', 'F'};
        });
    }
    // mutable so the const readers above can reach the emulator through rig.
    mutable EmulatedRig rig;
};

// One way identification ends: the spec that causes it, the message text and title it must show,
// and the OperationResult it must leave.
struct ExitCase {
    const char* name;
    const char* spec;
    const char* text;
    const char* title;
    int result;
};

// The USB failures and the CPU refusal leave OperationResult 0; every other exit leaves -1.
const ExitCase kExits[] = {
    // exchanges: 1 hello, 2 identity read, then the version read (byte-addressed keys), then the interface query
    {"first purge fails", "device=1,faults=fail@FT_Purge", "USB Connection Failure!", "USB Error", 0},
    {"purge after identity read fails", "device=1,faults=purgefail@3", "USB Connection Failure!", "USB Error", 0},
    {"hello silent", "device=1,faults=noreply@1", "No device detected!", "Check Device", -1},
    {"hello echo differs", "device=1,faults=echo@1", "No device detected!", "Check Device", -1},
    {"hello last byte differs", "device=1,faults=corrupt@1", "No device detected!", "Check Device", -1},
    {"hello send fails", "device=1,faults=writefail@1", "No device detected!", "Check Device", -1},
    {"identity read silent", "device=1,faults=noreply@2", "Error reading device!", "Read Error", -1},
    {"identity read short", "device=1,faults=short@2", "Error reading device!", "Read Error", -1},
    {"identity echo differs", "device=1,faults=echo@2", "Error reading device!", "Read Error", -1},
    {"identity read ends with status 4", "device=1,faults=ioerror@2", "Error reading device!", "Read Error", -1},
    {"identity checksum garbled", "device=32,faults=checksum@2", "Error reading device!", "Read Error", -1},
    {"version read silent", "device=12,faults=noreply@3", "Error reading device!", "Read Error", -1},
    {"version echo differs", "device=32,faults=echo@3", "Error reading device!", "Read Error", -1},
    {"interface query silent", "device=1,faults=noreply@3", "Error reading device!", "Read Error", -1},
    {"CPU 13", "device=1,cpu=13", "This device does not have a flashable CPU!", "CPU Error!", 0},
    {"CPU 13 without a row", "device=1,type=15,cpu=13", "This device does not have a flashable CPU!", "CPU Error!", 0},
    {"interface 31:9", "device=1,if=31:9", "This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!", -1},
    {"interface 32:207", "device=1,if=32:207", "This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!", -1},
    {"RF before not supported", "device=1,type=15,if=1:1", "This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!", -1},
    {"row without image", "device=3", "Device not currently supported for upgrading!", "Device not supported!", -1},
    {"key without row", "device=1,type=138", "Device not currently supported for upgrading!", "Device not supported!", -1},
};

}  // namespace

TEST(CheckDevice, EveryExitShowsOneMessageAndSetsItsResult) {
    for (const auto& exit : kExits) {
        SCOPED_TRACE(exit.name);
        Identified id(exit.spec);
        const auto& screen = id.rig.screen;
        // Exactly one message for each exit, never a second one after it.
        ASSERT_EQ(screen.messages.size(), 1u);
        EXPECT_EQ(screen.messages[0], (ShownMessage{exit.text, exit.title}));
        EXPECT_EQ(id.rig.State().OperationResult, exit.result);
        const bool usbFailure = std::string(exit.title) == "USB Error";
        // Only the exits titled "USB Error" unload the screen.
        EXPECT_EQ(screen.unloaded, usbFailure);
        // No exit reaches the ready screen.
        EXPECT_FALSE(screen.buttonVisible[kFlashDevice]);
        EXPECT_TRUE(screen.buttonVisible[kFindDevice]);
    }
}

// A flipped bit in the identity reply's type byte could name another catalogue row and
// its image (device 9 would pass for one that takes image 209). For every row with an
// image, in either memory family, it is a read error instead, or, where the garbled
// type names no row at all, the refusal of an unknown device: never another device.
TEST(CheckDevice, GarbledTypeByteIsAReadErrorNeverAnotherDevice) {
    int readErrors = 0;
    for (const auto& row : CatalogueRows()) {
        if (row.imageId == 0) continue;
        SCOPED_TRACE(static_cast<int>(row.key));
        // Models the fault as the lowest bit flipped in the scrambled type byte the device sends,
        // then works out whether the garbled byte, descrambled and with bit 6 dropped, still names
        // a catalogue row.
        const std::uint8_t sent = IdentityScramble(emu::DeviceProfile(row.key).typeCode);
        const bool namesARow = FindCatalogueRow(CatalogueKeyOf(IdentityDescramble(sent ^ 1))).has_value();
        Identified id("device=" + std::to_string(row.key) + ",faults=bitflip@2");
        ASSERT_EQ(id.rig.screen.messages.size(), 1u);
        const ShownMessage expected =
            namesARow ? ShownMessage{"Error reading device!", "Read Error"}
                      : ShownMessage{"Device not currently supported for upgrading!", "Device not supported!"};
        EXPECT_EQ(id.rig.screen.messages[0], expected);
        EXPECT_EQ(id.rig.State().OperationResult, -1);
        readErrors += namesARow;
    }
    // More than five rows must reach the read-error branch, so the test cannot pass by every flip
    // landing on a key without a row.
    EXPECT_GT(readErrors, 5);  // the case that matters is well represented
}

// Each path purges both queues (mask 3) at its fixed steps: before the hello, after
// the identity read, after the version read, and again before the interface query. A
// failing purge case alone cannot show a missing one, since the next purge fails in
// its place. The version reply is read as header and 16 data bytes, its checksum and
// last byte left to the purge.
TEST(CheckDevice, PurgesRequestsAndReadLengthsOfEachPath) {
    using Trace = std::vector<std::string>;
    // Every path opens the same way: purge both queues, send the hello "QDT" and read its
    // three-byte reply, then read memory at address 16 asking for 12 bytes.
    const Trace hello{"purge 3", "QDT", "read 3", "RM 16", "read 12"};
    auto then = [&](Trace rest) {
        Trace whole = hello;
        whole.insert(whole.end(), rest.begin(), rest.end());
        return whole;
    };
    // Word-addressed keys 1 and 139 go straight to three purges and the interface query with its
    // six-byte reply; byte-addressed keys 12 and 17 first read the last 8 bytes of their 20-byte
    // identity reply (12 + 8), then read the version at 8176 or 16368 asking for 18 bytes; key 32
    // stops before the interface query, CPU 13 stops after two purges, and a silent hello ends
    // after its read.
    const struct {
        const char* spec;
        Trace trace;
    } cases[] = {
        {"device=1", then({"purge 3", "purge 3", "purge 3", "IF", "read 6"})},
        {"device=139", then({"purge 3", "purge 3", "purge 3", "IF", "read 6"})},
        // The byte-addressed identity reply is 20 bytes; its tail is read for its checksum.
        {"device=12", then({"read 8", "purge 3", "RM 8176", "read 18", "purge 3", "purge 3", "IF", "read 6"})},
        {"device=17", then({"read 8", "purge 3", "RM 16368", "read 18", "purge 3", "purge 3", "IF", "read 6"})},
        {"device=32", then({"read 8", "purge 3", "RM 16368", "read 18", "purge 3", "purge 3"})},
        {"device=1,cpu=13", then({"purge 3", "purge 3"})},
        {"device=1,faults=noreply@1", {"purge 3", "QDT", "read 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        Identified id(c.spec);
        // The whole sequence is compared, so an extra, missing or reordered purge or read fails
        // the case.
        EXPECT_EQ(id.Trace(), c.trace);
    }
}

TEST(CheckDevice, FirstPurgeFailureNeverShowsTheCheckingText) {
    Identified id("device=1,faults=fail@FT_Purge");
    // An empty history means no status text, the checking text included, was set before the first
    // purge failed.
    EXPECT_TRUE(id.rig.screen.statusHistory.empty());
}

TEST(CheckDevice, CpuRefusalLeavesTheCheckingScreen) {
    Identified id("device=1,cpu=13");
    // The CPU refusal leaves "Checking Device..." as the status with the Find button still shown,
    // and stops before the interface query.
    EXPECT_EQ(id.rig.screen.statusText, "Checking Device...");
    EXPECT_TRUE(id.rig.screen.buttonVisible[kFindDevice]);
    EXPECT_FALSE(id.SentInterfaceQuery());
}

// One device that reaches the ready screen: its spec, expected name and picture, installed version
// and the label the status line must begin with.
struct ReadyCase {
    const char* spec;
    const char* name;
    int picture;
    std::uint8_t installed;
    const char* label;
};

TEST(CheckDevice, ReadyScreenForEachFamily) {
    const ReadyCase cases[] = {
        {"device=1,installed=35", "Unit A02", 102, 35, "Receiver: v"},
        {"device=16,installed=35", "Unit D01", 105, 35, "Satellite Receiver: v"},
        {"device=12,installed=35", "Unit C01", 100, 35, "Receiver: v"},
        {"device=17,installed=35", "Unit E01", 100, 35, "Receiver: v"},
        {"device=32,installed=35", "Unit F01", 300, 35, "Expander: v"},
        {"device=139,installed=35", "Unit G11", 212, 35, "Transmitter: v"},
        // The CPU code, not the row, says where the image keeps its version.
        {"device=1,installed=35,cpu=15,addressing=word", "Unit A02", 102, 35, "Receiver: v"},
        {"device=12,installed=35,cpu=14,addressing=byte", "Unit C01", 100, 35, "Receiver: v"},
    };
    for (const auto& ready : cases) {
        SCOPED_TRACE(ready.spec);
        Identified id(ready.spec);
        const auto& s = id.rig.State();
        const auto& screen = id.rig.screen;
        EXPECT_TRUE(screen.messages.empty());
        EXPECT_EQ(s.OperationResult, 0);
        EXPECT_EQ(screen.picture, ready.picture);
        EXPECT_EQ(screen.deviceName, ready.name);
        // The offered version is the one the carried image holds.
        const std::size_t versionIndex = s.DeviceCpuCode > 14 ? 2 * s.ImageWordCount - 2 : 34;
        ASSERT_EQ(s.ImageBuffer.size(), 2u * s.ImageWordCount);
        // The version byte is stored scrambled in the image.
        const int offered = IdentityDescramble(s.ImageBuffer[versionIndex]);
        EXPECT_EQ(s.ImageVersion, offered);
        EXPECT_NE(FormatVersion(offered), "?.?");
        EXPECT_EQ(screen.statusText,
                  std::string(ready.label) + "2.3  -  Upgrading to: v" + FormatVersion(offered));
        EXPECT_FALSE(screen.buttonVisible[kFindDevice]);
        EXPECT_TRUE(screen.buttonVisible[kFlashDevice] && screen.buttonVisible[kAbortFlash]);
        EXPECT_TRUE(screen.buttonEnabled[kFlashDevice] && screen.buttonEnabled[kAbortFlash]);
    }
}

TEST(CheckDevice, ProfileShowsAnUpgrade) {
    Identified id("device=1");
    const auto& s = id.rig.State();
    // The default profile's installed version is below the image's, so device=1 alone reaches an
    // upgrade offer.
    EXPECT_LT(s.InstalledVersion, s.ImageVersion);
}

TEST(CheckDevice, BitSixOfTheTypeByte) {
    struct Case {
        int type;
        const char* name;
        bool versionRead;
        bool interfaceQuery;
        const char* label;
    };
    const Case cases[] = {
        {64, "Unit A01", false, true, "Receiver: v"},
        {96, "Unit F01", true, true, "Receiver: v"},
        {80, "Unit D01", false, true, "Receiver: v"},
        {192, "Unit G01", false, true, "Transmitter: v"},
        {32, "Unit F01", true, false, "Expander: v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Clearing bit 6 with mask 0xBF gives the key the profile is built from: 96 becomes 32,
        // 192 becomes 128.
        const int key = c.type & 0xBF;
        Identified id("device=" + std::to_string(key) + ",type=" + std::to_string(c.type));
        EXPECT_EQ(id.rig.screen.deviceName, c.name);
        EXPECT_EQ(id.ReadAddresses().size(), c.versionRead ? 2u : 1u);
        EXPECT_EQ(id.SentInterfaceQuery(), c.interfaceQuery);
        // The name follows the key, but the label and the interface query follow the raw type
        // byte: 96 shows "Receiver" and sends the query, where 32 shows "Expander" and does not.
        EXPECT_EQ(id.rig.screen.statusText.rfind(c.label, 0), 0u) << id.rig.screen.statusText;
    }
}

TEST(CheckDevice, OnlyByteAddressedKeysReadTheVersionFromTheEndOfMemory) {
    for (int key = 0; key < 192; ++key) {
        // Types 64 to 127 have bit 6 set; those are covered by the bit-six test instead.
        if (key >= 64 && key < 128) continue;
        SCOPED_TRACE(key);
        const bool hasRow = FindCatalogueRow(static_cast<std::uint8_t>(key)).has_value();
        // A key without a row gets device 1's profile with only the type byte replaced.
        Identified id(hasRow ? "device=" + std::to_string(key) : "device=1,type=" + std::to_string(key));
        const auto reads = id.ReadAddresses();
        ASSERT_GE(reads.size(), 1u);
        EXPECT_EQ(reads[0], 16u);
        std::vector<std::uint32_t> expected{16};
        // 8176 is 16 bytes before the end of a 4096-word memory (8192 − 16) and 16368 16 bytes
        // before the end of an 8192-word one (16384 − 16); every other key reads only address 16.
        if (key >= 12 && key <= 14) expected.push_back(8176);
        if (key == 17 || (key >= 32 && key <= 34)) expected.push_back(16368);
        EXPECT_EQ(reads, expected);
    }
}

TEST(CheckDevice, EndOfMemoryVersionAndItsMarker) {
    struct Case {
        std::uint8_t version, marker, expected;
    };
    // The identity block says 0x21 (2.1).
    const Case cases[] = {{0x00, 14, 0x21}, {0x00, 15, 0x00}, {0x35, 14, 0x35}, {0x35, 0, 0x35}};
    // Only a zero version with marker 14 falls back to the identity block's 0x21; with marker 15
    // the zero stands, and a non-zero version is taken whatever the marker.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.version) << "/" << int(c.marker));
        EmulatedRig rig("device=32,installed=0x21", BuiltInResources());
        auto& memory = rig.Emu().Memory();
        // The last two bytes of memory hold the version and then the marker, written scrambled
        // before Open so the check reads them.
        memory[memory.size() - 2] = IdentityScramble(c.version);
        memory[memory.size() - 1] = IdentityScramble(c.marker);
        rig.Open();
        CheckDevice(rig.context);
        EXPECT_EQ(rig.State().InstalledVersion, c.expected);
    }
}

TEST(CheckDevice, KeyWithoutRowKeepsThePreviousNameAndSize) {
    Identified id("device=17");
    EXPECT_EQ(id.rig.State().ImageWordCount, 8192);
    // The same device now reports type 15, which has no row.
    id.rig.Emu().Memory()[16] = IdentityScramble(15);
    id.Run();
    const auto& s = id.rig.State();
    EXPECT_EQ(s.DeviceDisplayName, "Unit E01");
    EXPECT_EQ(s.ImageWordCount, 8192);
    EXPECT_EQ(s.DevicePictureId, 100);
    // Only the image id is cleared; the name, word count and picture left by key 17 stay.
    EXPECT_EQ(s.FirmwareImageId, 0);
    EXPECT_EQ(id.rig.screen.messages.back().text, "Device not currently supported for upgrading!");
}

TEST(CheckDevice, MissingPictureAndImageShowIdlePictureAndUnknownVersion) {
    for (const char* spec : {"device=33", "device=34"}) {
        SCOPED_TRACE(spec);
        Identified id(spec);
        const auto& s = id.rig.State();
        // Rows 33 and 34 name picture and image ids 301 and 302, yet the screen shows picture 100,
        // the run ends with -1 without a message, and the offered version prints as "?.?".
        EXPECT_EQ(id.rig.screen.picture, 100);
        EXPECT_EQ(s.OperationResult, -1);  // the caller goes back to the idle screen
        EXPECT_TRUE(id.rig.screen.messages.empty());
        EXPECT_EQ(id.rig.screen.statusText.substr(id.rig.screen.statusText.size() - 3), "?.?");
    }
}
