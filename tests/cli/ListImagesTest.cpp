// list and images, run as the built program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "core/FormatConstants.h"
#include "identify/Catalogue.h"
#include "images/ImageLayout.h"

namespace vt::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// One row of the list table: the emulator's adapter= value, the exit status expected, and whether
// each adapter should read as attached. The attached flags are indexed in the same order as the
// descriptions array in the test below, so reordering one without the other breaks every case.
struct ListCase {
    const char* name;
    std::string adapters;  // the emulator's adapter= value
    std::vector<bool> attached;  // programmer, telemetry station, serial link
    int exitStatus;
};
// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }


class CliList : public ::testing::TestWithParam<ListCase> {};

// Every one of the three descriptions must appear on some output line, attached or not. A line
// counts as attached exactly when it lacks the words "not attached".
TEST_P(CliList, SaysWhichOfTheThreeAdaptersAreAttached) {
    const auto& c = GetParam();
    const auto run = RunCli({"list", "--emulate=adapter=" + c.adapters});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_THAT(run.out, HasSubstr("backend: emulator"));
    const char* descriptions[] = {"Vantorelle Device Programmer", "Vantorelle Telemetry Station",
                                  "Vantorelle Serial Link"};
    for (int i = 0; i < 3; ++i) {
        const auto lines = run.OutLines();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.find(descriptions[i]) != l.npos; });
        ASSERT_NE(line, lines.end()) << descriptions[i];
        EXPECT_EQ(line->find("not attached") == std::string::npos, c.attached[i]) << *line;
    }
    // Any adapters value that contains "other" brings in another maker's bridge. That bridge must
    // then be listed with serial EMU1, and otherwise must not appear at all.
    const bool another = c.adapters.find("other") != std::string::npos;
    EXPECT_EQ(run.out.find("other bridge: \"USB Serial Bridge\", serial EMU1") != std::string::npos, another) << run.out;
    // Status 3 is the no-adapter outcome, so the Hardware Not Present message is checked only
    // then. The OnlyAnotherBridge case thereby shows that the other bridge is not counted as one
    // of the three adapters.
    if (c.exitStatus == 3) {
        EXPECT_THAT(run.ErrLines(),
                    Contains("Hardware Not Present: Serial Link, VDP, or Telemetry Station not found!"));
    }
}

// The last argument turns each case's name into its test name. "+" joins several adapters in one
// adapter= value.
INSTANTIATE_TEST_SUITE_P(Adapters, CliList,
                         ::testing::Values(ListCase{"None", "none", {false, false, false}, 3},
                                           ListCase{"One", "telemetry", {false, true, false}, 0},
                                           ListCase{"Several", "serial+programmer", {true, false, true}, 0},
                                           // another maker's bridge is listed apart and is no adapter of ours
                                           ListCase{"OnlyAnotherBridge", "other", {false, false, false}, 3},
                                           ListCase{"OneBesideAnotherBridge", "other+serial", {false, false, true}, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(CliList, JsonGivesOneEventPerAdapterKind) {
    const auto run = RunCli({"list", "--json", "--emulate=adapter=serial"});
    EXPECT_EQ(run.exitStatus, 0);
    // Only events of kind "adapter" are kept, keyed by their kind. The map must then hold exactly
    // the three kinds, so a missing or extra kind fails the comparison. A kind reported twice
    // keeps its last value.
    std::map<std::string, bool> attached;
    for (const auto& line : run.OutLines()) {
        const auto event = nlohmann::json::parse(line);
        if (event["event"] == "adapter") attached[event["kind"]] = event["attached"];
    }
    EXPECT_EQ(attached, (std::map<std::string, bool>{
                            {"device programmer", false}, {"telemetry station", false}, {"serial link", true}}));
}

// An adapter that cannot be opened is listed as such from the backend's list, without
// opening any, in the same words a device command uses for it.
TEST(CliList, SaysWhatHoldsAnAdapterAsTheDeviceCommandsDo) {
    const auto calls = ScratchFile("list-calls.txt");
    // ":busy" and ":denied" after a kind mark that adapter as held by another program or as not
    // permitted. The assertions below expect the three adapters to get serials EMU1, EMU2 and EMU3
    // in the order written here.
    const std::string emulate = "--emulate=adapter=programmer:busy+serial:denied+telemetry,calls=" + calls.string();
    const auto run = RunCli({"list", emulate});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("attached, serial EMU1, in use by another program"));
    EXPECT_THAT(run.out, HasSubstr("attached, serial EMU2, no permission: install the udev rule"));
    EXPECT_THAT(run.OutLines(), Contains(HasSubstr("attached, serial EMU3")));
    // The calls file appears only once the driver is called. Its absence shows that list took each
    // adapter's access state without opening one.
    EXPECT_FALSE(std::filesystem::exists(calls)) << "list called the driver";

    std::map<std::string, std::string> access;
    for (const auto& line : RunCli({"list", "--json", emulate}).OutLines()) {
        const auto event = nlohmann::json::parse(line);
        if (event["event"] != "adapter") continue;
        // Each adapter event carries a "found" array with a serial and an access word per adapter.
        // Collecting these across all events gives one map keyed by serial.
        for (const auto& found : event["found"]) access[found["serial"]] = found["access"];
    }
    EXPECT_EQ(access, (std::map<std::string, std::string>{{"EMU1", "inUse"}, {"EMU2", "noPermission"}, {"EMU3", "free"}}));

    // The device commands say the same, and do not even try to open it.
    EXPECT_THAT(RunCli({"identify", "--adapter=EMU1", emulate}).err, HasSubstr("in use by another program"));
    EXPECT_THAT(RunCli({"identify", "--adapter=EMU2", emulate}).err, HasSubstr("no permission: install the udev rule"));
    // The same calls file is checked again after both identify runs, so neither run may have
    // reached the driver for an adapter it could not open.
    EXPECT_FALSE(std::filesystem::exists(calls)) << "an adapter that cannot be opened was tried";
}

// Every image a catalogue row names is listed with its keys, its decoded size and
// the version a device identified against it would be offered.
TEST(CliImages, DescribesEveryImageTheCatalogueNames) {
    const auto run = RunCli({"images", "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::map<int, nlohmann::json> images;
    for (const auto& line : run.OutLines()) {
        const auto event = nlohmann::json::parse(line);
        if (event["event"] == "image") images[event["id"]] = event;
    }
    // Rows whose image id is 0 name no image and are skipped. Every other row's image must be
    // listed, and the row's key must be among that image's catalogueKeys, so an image named by
    // several rows lists all their keys.
    for (const auto& row : CatalogueRows()) {
        if (row.imageId == 0) continue;
        SCOPED_TRACE("image " + std::to_string(row.imageId));
        ASSERT_TRUE(images.count(row.imageId));
        const auto& image = images[row.imageId];
        EXPECT_THAT(image["catalogueKeys"].get<std::vector<int>>(), Contains(row.key));
        const auto decoded = DecodedImage(row.imageId, row.wordCount);
        // An empty decoding means there is no carried image for that id. The listing must then say
        // carried is false, and there is no size or version to compare.
        if (decoded.empty()) {
            EXPECT_EQ(image["carried"], false);
            continue;
        }
        // Two bytes per word, so a 4096-word row must report 8192 decoded bytes.
        EXPECT_EQ(image["decodedBytes"], 2 * row.wordCount);
        // The version byte is read either at an index derived from the word count, at the end of
        // memory, or at the fixed identity index. It is compared only after IdentityDescramble.
        const std::size_t at = row.versionAtEndOfMemory ? layout::EndVersionIndex(row.wordCount)
                                                        : layout::kIdentityVersionIndex;
        EXPECT_EQ(image["version"]["byte"], IdentityDescramble(decoded[at]));
    }
    // Image 1 must also be listed with kind "loader".
    EXPECT_EQ(images[1]["kind"], "loader");
}

}  // namespace
}  // namespace vt::test
