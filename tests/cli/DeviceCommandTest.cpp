// identify, the failures of identification and of a flash, and usage errors, each
// run as the built program on an emulated set-up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliProcess.h"
#include "cli/CliFixture.h"
#include "core/FormatConstants.h"
#include "core/Version.h"
#include "identify/VersionText.h"

namespace vt::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The version a word-addressed image offers: its scrambled byte 34.
std::string OfferedVersionText(int imageId) {
    // Asks DecodedImage for 4096 words of the image. The size check turns an image too short to
    // hold byte 34 into an empty text rather than an out-of-range read; the tests then expect the
    // version part of the line to be just "v".
    const auto image = DecodedImage(imageId, 4096);
    return image.size() > 34 ? FormatVersion(IdentityDescramble(image[34])) : "";
}

// Expects exactly three stdout lines, in this order: the adapter, the display name, then the
// installed version beside the one offered to it. The set-up's installed=0x21 is the v2.1 shown,
// and image 104 is what device 16 is offered, as the JSON test below also checks.
TEST(CliIdentify, PrintsTheAdapterThenTheDisplayNameThenTheVersionLine) {
    const auto run = RunCli({"identify", "--emulate=device=16,installed=0x21"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.OutLines(),
                ElementsAre("Adapter: device programmer \"Vantorelle Device Programmer\", serial EMU1, backend "
                            "emulator (emulated adapter)",
                            "Unit D01", "Satellite Receiver: v2.1  -  Upgrading to: v" + OfferedVersionText(104)));
    // A successful identify writes nothing at all on stderr, not even a notice or a hint.
    EXPECT_THAT(run.err, IsEmpty());
}

// Here the set-up names no installed version, so the identified event is checked only for fields
// that the device key and its image give.
TEST(CliIdentify, JsonEventsParseAndNameTheDevice) {
    const auto run = RunCli({"identify", "--json", "--emulate=device=16"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<nlohmann::json> events;
    // Every stdout line must be one JSON object: a line of plain text makes parse throw and fails
    // the test there. The size check then allows only the identified and result events, in that
    // order.
    for (const auto& line : run.OutLines()) events.push_back(nlohmann::json::parse(line));  // throws if not JSON
    ASSERT_EQ(events.size(), 2u) << run.out;
    EXPECT_EQ(events[0]["event"], "identified");
    EXPECT_EQ(events[0]["displayName"], "Unit D01");
    EXPECT_EQ(events[0]["typeCode"], 16);
    EXPECT_EQ(events[0]["imageId"], 104);
    EXPECT_EQ(events[0]["offeredVersion"]["text"], OfferedVersionText(104));
    EXPECT_EQ(events[1]["event"], "result");
    EXPECT_EQ(events[1]["success"], true);
    EXPECT_EQ(events[1]["exitStatus"], 0);
}

// Describes one failure class. The name labels the instance, args is the whole command line,
// stderrLine must equal a complete stderr line rather than part of one, and exitStatus is the
// status expected.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    std::string stderrLine;
    int exitStatus;
    bool identifiedFirst = false;  // a flash failure comes after a successful identification
};
// Lets gtest print a case by its name in failure messages rather than as the raw bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }


class CliFailure : public ::testing::TestWithParam<FailureCase> {};

// Each failure prints its one line on stderr and exits with the status of its class;
// a failed identification prints no device on stdout.
TEST_P(CliFailure, PrintsItsLineAndExitsWithItsStatus) {
    const auto& c = GetParam();
    const auto run = RunCli(c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    // Contains over ErrLines lets other lines, such as advice, come around the expected one, but
    // that one line must match whole.
    EXPECT_THAT(run.ErrLines(), Contains(c.stderrLine)) << run.err;
    // The "Upgrading to" text comes only from a completed identification. It must appear exactly
    // when identifiedFirst says the failure came later, and be absent for every failure before it.
    EXPECT_EQ(run.out.find("Upgrading to") != std::string::npos, c.identifiedFirst) << run.out;
    // No case may reach the end of a flash, including one that failed after writing began.
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("Flash Complete!")));
}

// The statuses are 3 for NoAdapter, 4 for WriteRefused (the only case whose failure comes after a
// write was sent), and 1 for the rest. NoDevice and ReadError differ only in which exchange goes
// unanswered, the first or the second. The last argument names each instance after its case, so
// the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, CliFailure,
    ::testing::Values(
        FailureCase{"NoDevice", {"identify", "--emulate=device=16,faults=noreply@1"},
                    "Check Device: No device detected!", 1},
        FailureCase{"ReadError", {"identify", "--emulate=device=16,faults=noreply@2"},
                    "Read Error: Error reading device!", 1},
        FailureCase{"UsbFailure", {"identify", "--emulate=device=16,faults=fail@FT_Purge"},
                    "USB Error: USB Connection Failure!", 1},
        FailureCase{"Cpu", {"flash", "--yes", "--emulate=device=16,cpu=13"},
                    "CPU Error!: This device does not have a flashable CPU!", 1},
        FailureCase{"RfFirmware", {"identify", "--emulate=device=16,if=31:9"},
                    "RF Firmware Failure!: This device requires v3.x RF firmware upgrade!", 1},
        FailureCase{"NotSupported", {"flash", "--yes", "--emulate=device=3"},
                    "Device not supported!: Device not currently supported for upgrading!", 1},
        FailureCase{"ImageNotCarried", {"identify", "--emulate=device=33"},
                    "vantorelle-cli: the firmware image 301 for Unit F02 could not be decoded; "
                    "the updater does not carry it",
                    1},
        // Expanders skip the interface query: exchanges 1 to 3 identify, 4 on write.
        FailureCase{"WriteRefused", {"flash", "--yes", "--emulate=device=32,faults=refuse@4-200"},
                    "Write Failure!: Device write error!  Data is corrupted!", 4, true},
        FailureCase{"NoAdapter", {"flash", "--yes", "--emulate=adapter=none"},
                    "Hardware Not Present: Serial Link, VDP, or Telemetry Station not found!", 3}),
    [](const auto& info) { return info.param.name; });

// Describes a usage error. stderrPart need only appear somewhere in stderr, so a case can check
// for the offending word without spelling out the whole message.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string stderrPart;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }


class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// Each case must be rejected while the command line is read: exit status 2, the reason on stderr,
// and stdout left empty.
TEST_P(CliUsage, ExitsWithTwoAndSaysWhy) {
    CliRunOptions options;
    options.deadline = std::chrono::seconds(30);  // a station taken would wait for ever
    const auto run = RunCli(GetParam().args, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_THAT(run.err, HasSubstr(GetParam().stderrPart));
    EXPECT_THAT(run.out, IsEmpty());
}

// NoCommand passes no arguments at all. ControlCharactersEscaped expects the escape byte and
// newline of the bad command echoed as \x1B and \x0A, so they are shown as text rather than sent
// to the terminal. EmulateSetupAfterABlank expects advice to join the set-up to --emulate with
// '='. LogTwice points both logs into the scratch folder. OptionAfterDoubleDash expects an option
// after "--" to be taken as a plain argument.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, CliUsage,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command"},
                      UsageCase{"UnknownCommand", {"frobnicate"}, "frobnicate"},
                      UsageCase{"UnknownOption", {"identify", "--fast"}, "--fast"},
                      UsageCase{"TwoCommands", {"identify", "flash"}, "only one command"},
                      UsageCase{"DriverWithoutName", {"identify", "--driver"}, "--driver"},
                      UsageCase{"BadEmulatorText", {"identify", "--emulate=foo=1"}, "foo"},
                      UsageCase{"BadEmulatorNumber", {"flash", "--yes", "--emulate=type=300"}, "type"},
                      UsageCase{"UnknownDriver", {"list", "--driver", "usb"}, "usb"},
                      UsageCase{"ReadWithoutFile", {"read", "--emulate"}, "read needs the FILE"},
                      UsageCase{"ImageWithIdentify", {"identify", "--image", "x.bin"}, "--image goes with flash, verify or station"},
                      UsageCase{"FormatWithoutImage", {"flash", "--yes", "--format", "dump"}, "--format goes with --image"},
                      UsageCase{"UnknownFormat", {"flash", "--image", "x.bin", "--format", "hex"}, "stored or dump"},
                      UsageCase{"AdapterWithList", {"list", "--adapter", "A1"}, "--adapter goes with"},
                      UsageCase{"AdapterWithoutSerial", {"identify", "--adapter"}, "--adapter needs"},
                      UsageCase{"HelpForNoCommand", {"help", "frobnicate"}, "frobnicate"},
                      UsageCase{"AdapterTwice", {"identify", "--adapter=A", "--adapter", "B"}, "--adapter is given twice"},
                      UsageCase{"ImageTwice", {"verify", "--image", "a", "--image=b"}, "--image is given twice"},
                      UsageCase{"FormatTwice", {"verify", "--image", "a", "--format", "dump", "--format=dump"},
                                "--format is given twice"},
                      UsageCase{"EmulateTwice", {"identify", "--emulate=device=1", "--emulate"}, "--emulate is given twice"},
                      UsageCase{"DriverTwice", {"list", "--driver", "auto", "--driver=emulator"}, "--driver is given twice"},
                      UsageCase{"LogTwice",
                                {"flash", "--yes", "--emulate", "--log", (ScratchRoot() / "a.jsonl").string(),
                                 "--log=" + (ScratchRoot() / "b.jsonl").string()},
                                "--log is given twice"},
                      UsageCase{"StationAllAndAdapter", {"station", "--all", "--adapter", "EMU1", "--emulate=units=12"},
                                "station takes --all or --adapter SERIAL, not both"},
                      UsageCase{"EmulateSetupAfterABlank", {"identify", "--emulate", "device=16"},
                                "write --emulate=device=16"},
                      UsageCase{"BundledUnknownLetter", {"flash", "-yx"}, "unknown option '-yx'"},
                      UsageCase{"ForceWithoutImage", {"flash", "--yes", "--force"}, "--force goes with --image"},
                      UsageCase{"ControlCharactersEscaped", {"fl\x1b[2Jash\n"}, "unknown command 'fl\\x1B[2Jash\\x0A'"},
                      UsageCase{"ReadAndJsonOnStdout", {"read", "-", "--json", "--emulate"}, "--json"},
                      UsageCase{"OptionAfterDoubleDash", {"identify", "--", "--emulate"}, "unexpected argument '--emulate'"}),
    [](const auto& info) { return info.param.name; });

// The whole of stdout must be one line: the program name and major.minor from core/Version.h,
// ending in a newline. stderr is not checked here.
TEST(CliVersion, PrintsTheProgramVersion) {
    const auto run = RunCli({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "vantorelle-cli " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "\n");
}

}  // namespace
}  // namespace vt::test
