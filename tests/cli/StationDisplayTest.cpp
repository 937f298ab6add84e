// What the station shows: a line per event in a pipe, a JSON object per event, and on
// a terminal one line per adapter redrawn in place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/CliProcess.h"
#include "cli/SchemaCheck.h"
#include "cli/reporting/StationDisplay.h"

namespace vt::test {
namespace {

using cli::StationEvent;
using cli::StationEventKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

cli::UnitRecord Unit(const char* serial, bool ok) {
    cli::UnitRecord u;
    u.result.operation = "station";
    u.result.adapterSerial = serial;
    u.result.deviceName = "Unit A02";
    u.details.installedVersion = 0x23;
    u.details.offeredVersion = 0x24;
    u.result.exitStatus = ok ? 0 : 4;
    u.result.text = ok ? "Flash Complete!" : "Write Failure!: Device write error!  Data is corrupted!";
    u.result.deviceState = ok ? cli::DeviceState::Written : cli::DeviceState::Partial;
    u.result.duration = std::chrono::milliseconds(10400);
    return u;
}

// Two adapters: one flashes a unit, the other fails one.
std::vector<StationEvent> Story() {
    return {
        {StationEventKind::Waiting, "EMU1", 0, {}, std::nullopt},
        {StationEventKind::Waiting, "EMU2", 0, {}, std::nullopt},
        {StationEventKind::Flashing, "EMU1", 0, "Unit A02", std::nullopt},
        {StationEventKind::Flashing, "EMU1", 42, "Unit A02", std::nullopt},
        {StationEventKind::Flashing, "EMU1", 50, "Unit A02", std::nullopt},
        {StationEventKind::UnitDone, "EMU1", 0, {}, Unit("EMU1", true)},
        {StationEventKind::UnitDone, "EMU2", 0, {}, Unit("EMU2", false)},
        {StationEventKind::UnitStays, "EMU2", 0, {}, std::nullopt},
    };
}

std::string Play(cli::StationDisplayKind kind, bool colour, int columns = 0) {
    std::ostringstream out, err;
    auto display = cli::MakeStationDisplay(kind, colour, out, err, [columns] { return columns; });
    cli::StationTotals totals;
    for (const auto& e : Story()) {
        if (e.unit) ++(e.unit->Success() ? totals.ok : totals.failed), totals.partial += !e.unit->Success();
        display->Show(e, totals);
    }
    display->Finish(totals, "");
    return out.str();
}

TEST(StationDisplay, InAPipeEachEventIsALineAndProgressComesByTheQuarter) {
    EXPECT_THAT(SplitLines(Play(cli::StationDisplayKind::Lines, false)),
                ElementsAre("EMU1: waiting for a unit", "EMU2: waiting for a unit", "EMU1: flashing Unit A02 0 %",
                            "EMU1: flashing Unit A02 50 %", "EMU1: Unit A02 v2.3 -> v2.4: done OK (10.4 s)",
                            "EMU2: Unit A02: FAILED: Write Failure!: Device write error!  Data is corrupted! "
                            "(device partly written)",
                            "EMU2: the failed unit is still there: take it away",
                            "Total: 1 OK, 1 failed (1 partly written: flash them again before use)"));
}

TEST(StationDisplay, JsonEventsEachNameTheirAdapter) {
    const auto lines = SplitLines(Play(cli::StationDisplayKind::Json, false));
    ASSERT_EQ(lines.size(), Story().size() + 1);
    for (std::size_t i = 0; i < Story().size(); ++i) {
        const auto event = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(event["adapterSerial"], Story()[i].serial) << lines[i];
    }
    const auto failed = nlohmann::json::parse(lines[6]);
    EXPECT_EQ(failed["event"], "unit");
    EXPECT_EQ(failed["deviceState"], "partial");
    const auto totals = nlohmann::json::parse(lines.back());
    EXPECT_EQ(totals["event"], "totals");
    EXPECT_EQ(totals["ok"], 1);
    EXPECT_EQ(totals["failed"], 1);
}

TEST(StationDisplay, OnATerminalEachAdapterKeepsOneLineRedrawnInPlace) {
    const std::string coloured = Play(cli::StationDisplayKind::Terminal, true);
    // Two adapter lines and the total: each redraw goes back up over all three.
    EXPECT_THAT(coloured, HasSubstr("\x1b[3A\r\x1b[2KEMU1  "));
    EXPECT_THAT(coloured, HasSubstr("EMU1  [1 OK, 0 failed]  \x1b[1;32mUnit A02 v2.3 -> v2.4: done OK (10.4 s)\x1b[0m"));
    EXPECT_THAT(coloured, HasSubstr("\x1b[1;31mUnit A02: FAILED: "));
    EXPECT_THAT(coloured, Not(HasSubstr("\a")));
    // NO_COLOR: the same lines without colour, and the bell calls the operator.
    const std::string plain = Play(cli::StationDisplayKind::Terminal, false);
    EXPECT_THAT(plain, Not(HasSubstr("\x1b[1;3")));
    EXPECT_THAT(plain, HasSubstr("EMU1  [1 OK, 0 failed]  Unit A02 v2.3 -> v2.4: done OK (10.4 s)\n"));
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\a'), 2);
    // A narrow terminal: every line is cut short of its width, so none wraps.
    for (const auto& line : SplitLines(Play(cli::StationDisplayKind::Terminal, false, 40))) {
        const auto shown = line.substr(line.rfind('\x1b') == std::string::npos ? 0 : line.rfind("\x1b[2K") + 4);
        EXPECT_LE(shown.size(), 39u) << shown;
    }
}

// A station under --all with no adapter says what it waits for in every form, and the
// line goes once an adapter reports.
TEST(StationDisplay, WaitingForAnAdapterIsSaidInEveryForm) {
    const std::vector<StationEvent> story = {
        {StationEventKind::AwaitingAdapter, "", 0, "waiting for an adapter to be plugged in", std::nullopt},
        {StationEventKind::AdapterReady, "EMU1", 0, "device programmer", std::nullopt},
        {StationEventKind::AdapterLost, "EMU1", 0, "no longer answers", std::nullopt},
        {StationEventKind::AwaitingAdapter, "EMU1", 0, "gone; waiting for it to be plugged back in", std::nullopt},
    };
    const auto play = [&](cli::StationDisplayKind kind) {
        std::ostringstream out, err;
        auto display = cli::MakeStationDisplay(kind, false, out, err, [] { return 0; });
        for (const auto& e : story) display->Show(e, {});
        display->Finish({}, "stopped by SIGTERM: every adapter was closed");
        return out.str();
    };
    EXPECT_THAT(SplitLines(play(cli::StationDisplayKind::Lines)),
                ElementsAre("station: waiting for an adapter to be plugged in", "EMU1: ready (device programmer)",
                            "EMU1: GONE: the adapter no longer answers",
                            "EMU1: gone; waiting for it to be plugged back in", "Total: 0 OK, 0 failed"));

    const auto json = play(cli::StationDisplayKind::Json);
    const auto first = nlohmann::json::parse(SplitLines(json).front());
    EXPECT_EQ(first["state"], "awaiting");
    EXPECT_FALSE(first.contains("adapterSerial")) << "any adapter is none in particular";
    if (CanValidate()) {
        const auto file = ScratchFile("station-awaiting.jsonl");
        std::ofstream(file, std::ios::binary) << json;
        EXPECT_EQ(SchemaFaults({file}), "");
    }

    // On a terminal the waiting line sits above the total, and is blank once an
    // adapter is there (drawn again in place, so no earlier line is left behind).
    const auto terminal = play(cli::StationDisplayKind::Terminal);
    EXPECT_THAT(terminal, HasSubstr("\r\x1b[2Kwaiting for an adapter to be plugged in\n\r\x1b[2KTotal: 0 OK, 0 failed\n"));
    EXPECT_THAT(terminal, HasSubstr("\x1b[2A\r\x1b[2KEMU1  [0 OK, 0 failed]  ready (device programmer)\n\r\x1b[2K\n"));
}

}  // namespace
}  // namespace vt::test
