// The station: unit after unit on several emulated adapters, each on its own thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <random>

#include <nlohmann/json.hpp>

#include "cli/CliFixture.h"
#include "cli/CliProcess.h"
#include "platform/Interrupt.h"
#include "station/Station.h"
#include "emulator/DeviceProfiles.h"
#include "emulator/EmulatorDriver.h"
#include "identify/Catalogue.h"
#include "support/FlashedMemory.h"
#include "core/ForwardingDriver.h"

namespace vt::test {
namespace {

using cli::StationEvent;
using cli::StationEventKind;
using cli::DeviceState;
using cli::UnitRecord;
using ::testing::HasSubstr;

// A driver of one station thread, passing every call to an emulator the test keeps,
// so that the units can be looked at after the run. Idle adapters on the instant
// emulator say hello very often: the record of calls is dropped now and then.
class KeptEmulator final : public vt::ForwardingDriver {
public:
    // `lists`: false stands for a library that can find its adapters only by opening them.
    explicit KeptEmulator(emu::EmulatorDriver& emu, bool lists = true) : ForwardingDriver(emu), emu_(emu), lists_(lists) {}
    DriverCapabilities Capabilities() const override {
        auto capabilities = ForwardingDriver::Capabilities();
        capabilities.listsWithoutOpening = lists_;
        return capabilities;
    }

private:
    void Before(const char*) noexcept override {
        if (++calls_ % 100000 == 0) emu_.ClearCalls();
    }
    emu::EmulatorDriver& emu_;
    bool lists_;
    std::uint64_t calls_ = 0;
};

class RecordingDisplay final : public cli::StationDisplay {
public:
    void Show(const StationEvent& event, const cli::StationTotals& totals) override {
        events.push_back(event);
        last = totals;
    }
    void Note(std::string_view text) override { notes.emplace_back(text); }
    void Message(std::string_view title, std::string_view text) override {
        messages.push_back(std::string(title).append(": ").append(text));
    }
    void Hint(std::string_view text) override { hints.emplace_back(text); }
    void Finish(const cli::StationTotals& totals, std::string_view text) override {
        finished = totals;
        why = text;
    }

    std::vector<StationEvent> events;
    std::vector<std::string> notes;
    std::vector<std::string> messages;  // the updater's message boxes, "<title>: <text>"
    std::vector<std::string> hints;
    cli::StationTotals last, finished;
    std::string why;
};

class RecordingLog final : public cli::UnitLog {
public:
    bool Write(const UnitRecord& record, std::string&) override {
        std::this_thread::sleep_for(slowness);
        records.push_back(record);
        return true;
    }
    std::vector<UnitRecord> records;
    std::chrono::milliseconds slowness{0};  // a log on a slow disk: the station waits for each write
};

struct StationRun {
    int status = -1;
    RecordingDisplay display;
    RecordingLog log;
    std::vector<std::unique_ptr<emu::EmulatorDriver>> emulators;  // [0] lists, then one per thread

    // The units of the adapter with `serial`, from the emulator its thread drove.
    std::vector<emu::UnitSnapshot> Units(std::size_t index) const {
        for (const auto& e : emulators) {
            if (auto units = e->Units(index); !units.empty()) return units;
        }
        return {};
    }
    std::vector<UnitRecord> RecordsOf(const std::string& serial) const {
        std::vector<UnitRecord> of;
        for (const auto& r : log.records) {
            if (r.result.adapterSerial == serial) of.push_back(r);
        }
        return of;
    }
    bool Saw(StationEventKind kind, const std::string& serial) const {
        return std::any_of(display.events.begin(), display.events.end(),
                           [&](const StationEvent& e) { return e.kind == kind && e.serial == serial; });
    }
};

// Stops a station that would wait for ever, as Ctrl-C would, so that a fault fails its
// test instead of hanging it.
class StopAfter {
public:
    explicit StopAfter(std::chrono::milliseconds limit) {
        platform::InstallInterruptHandler();
        watch_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!over_.wait_for(lock, limit, [this] { return done_; })) platform::RequestInterrupt();
        });
    }
    ~StopAfter() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        over_.notify_all();
        watch_.join();
        // The stop it sent must not reach the next run of this process: installing
        // forgets it.
        platform::InstallInterruptHandler();
        platform::RemoveInterruptHandler();
    }

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread watch_;
};

// Every emulator of the run counts its plug-ins from the run's start.
void RunStation(StationRun& run, const std::string& setup, const cli::StationSettings& settings, bool lists = true) {
    const auto start = std::chrono::steady_clock::now();
    const cli::DriverFactory factory = [&](std::string& error) -> std::unique_ptr<AdapterDriver> {
        auto parsed = emu::ParseEmulatorSetup(setup, EmulatorSpeed::Instant, error);
        if (!parsed) return nullptr;
        parsed->plugClock = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        };
        run.emulators.push_back(std::make_unique<emu::EmulatorDriver>(std::move(*parsed)));
        return std::make_unique<KeptEmulator>(*run.emulators.back(), lists);
    };
    run.status = cli::RunStation(settings, factory, run.display, &run.log);
}

std::string Adapters(int n) {
    std::string text = "programmer";
    for (int i = 1; i < n; ++i) text += "+programmer";
    return text;
}

// What a unit of the end-to-end run is made to do.
enum class Plan { Clean, Silent, WriteFailure, TakenAway, RandomFaults, Unsupported, Unplugs };

struct PlannedUnit {
    std::uint8_t key;
    Plan plan;
};

constexpr std::uint8_t kKeys[] = {1, 9, 12, 17, 32, 128, 139, 16};

// Four adapters of 25 units each, drawn from a fixed seed; the third adapter is
// unplugged half-way through its 12th unit's flash.
std::vector<std::vector<PlannedUnit>> PlanUnits(std::string& text) {
    std::mt19937 random(24);
    std::vector<std::vector<PlannedUnit>> plans(4);
    for (std::size_t a = 0; a < plans.size(); ++a) {
        text += a == 0 ? "" : "|";
        for (int u = 0; u < 25; ++u) {
            PlannedUnit unit{kKeys[random() % std::size(kKeys)], Plan::Clean};
            const int draw = static_cast<int>(random() % 100);
            const int at = 30 + static_cast<int>(random() % 270);  // within every plan's flash
            std::string items;
            if (a == 2 && u == 11) {
                unit.plan = Plan::Unplugs;
                items = "disconnect@" + std::to_string(at);
            } else if (draw < 45) {
                unit.plan = Plan::Clean;
            } else if (draw < 55) {
                unit.plan = Plan::Silent;  // answers the waiting hello, then nothing
                items = "noreply@2-60";  // as long as it stays (2 s of unanswered hellos)
            } else if (draw < 70) {
                unit.plan = Plan::WriteFailure;  // every write refused, past the retry budget
                items = "refuse@5-2500";
            } else if (draw < 80) {
                unit.plan = Plan::TakenAway;
                items = "takeaway@" + std::to_string(at);
            } else if (draw < 92) {
                unit.plan = Plan::RandomFaults;
                items = "random@0.02";
            } else {
                unit = {3, Plan::Unsupported};
            }
            // The operator swaps a unit within a second or two; after a unit taken away
            // mid-flash, only once the flash has given up (its retries take a few
            // seconds), or the flash would go on into the next unit.
            const bool afterTakeAway = u > 0 && plans[a].back().plan == Plan::TakenAway;
            const auto pause = (afterTakeAway ? 20000 : 800) + random() % 1200;
            text += (u == 0 ? "" : ",") + std::to_string(unit.key) + "@" + std::to_string(pause);
            if (!items.empty()) text += "(" + items + ")";
            plans[a].push_back(unit);
            if (unit.plan == Plan::Unplugs) break;  // the adapter's later units never come
        }
    }
    return plans;
}

std::vector<std::uint8_t> ImageOf(std::uint8_t key) {
    const auto row = FindCatalogueRow(key);
    return DecodedImage(row->imageId, static_cast<std::size_t>(row->wordCount));
}

TEST(Station, FourAdaptersOfTwentyFiveUnitsWithFaultsEndWithOneTrueRecordPerUnit) {
    std::string units;
    const auto plans = PlanUnits(units);
    std::size_t expected = 0;
    for (const auto& p : plans) expected += p.size();
    cli::StationSettings settings;
    settings.serials = {"EMU1", "EMU2", "EMU3", "EMU4"};
    settings.count = static_cast<long>(expected);
    StationRun run;
    RunStation(run, "adapter=" + Adapters(4) + ",seed=5,units=" + units, settings);

    ASSERT_EQ(run.log.records.size(), expected);
    int ok = 0, failed = 0, partial = 0;
    for (std::size_t a = 0; a < plans.size(); ++a) {
        const std::string serial = "EMU" + std::to_string(a + 1);
        const auto records = run.RecordsOf(serial);
        const auto seen = run.Units(a);
        // One record per unit that came, in the order they came.
        ASSERT_EQ(records.size(), plans[a].size()) << serial;
        ASSERT_EQ(seen.size(), plans[a].size()) << serial;
        for (std::size_t u = 0; u < records.size(); ++u) {
            SCOPED_TRACE(serial + " unit " + std::to_string(u + 1));
            const UnitRecord& r = records[u];
            const PlannedUnit& planned = plans[a][u];
            const auto before = emu::DeviceProfile(planned.key).memory;
            ASSERT_EQ(seen[u].key, planned.key);
            EXPECT_EQ(r.Success(), r.result.deviceState == DeviceState::Written);
            if (r.Success()) {
                const auto row = FindCatalogueRow(planned.key);
                EXPECT_TRUE(HoldsImage(seen[u].memory, before, ImageOf(planned.key), row->imageId))
                    << "reported OK but does not hold its image";
            }
            if (r.result.deviceState == DeviceState::Unchanged) {
                EXPECT_EQ(seen[u].memory, before);
            }
            switch (planned.plan) {
            case Plan::Clean:
                EXPECT_TRUE(r.Success()) << r.result.text;
                break;
            case Plan::Silent:
            case Plan::Unsupported:
                EXPECT_EQ(r.result.deviceState, DeviceState::Unchanged) << r.result.text;
                EXPECT_EQ(r.result.exitStatus, 1);
                break;
            case Plan::WriteFailure:
                EXPECT_EQ(r.result.deviceState, DeviceState::Partial) << r.result.text;
                EXPECT_EQ(r.result.exitStatus, 4);
                break;
            case Plan::TakenAway:
            case Plan::Unplugs:
                // Partial once a write went out; unchanged (and so, untouched) before.
                EXPECT_FALSE(r.Success()) << r.result.text;
                break;
            case Plan::RandomFaults:
                break;
            }
            if (planned.plan == Plan::Unsupported) {
                EXPECT_THAT(r.result.text, HasSubstr("Device not currently supported for upgrading!"));
            }
            ++(r.Success() ? ok : failed);
            partial += r.result.deviceState == DeviceState::Partial;
        }
    }
    EXPECT_TRUE(run.Saw(StationEventKind::AdapterLost, "EMU3"));
    // The totals are the log's.
    EXPECT_EQ(run.display.finished.ok, ok);
    EXPECT_EQ(run.display.finished.failed, failed);
    EXPECT_EQ(run.display.finished.partial, partial);
    EXPECT_GT(ok, 40);
    EXPECT_EQ(run.status, partial > 0 ? 4 : failed > 0 ? 1 : 0);
}

// Seeded random stations judged by an oracle, not by a script of outcomes: two to four
// adapters, units put on 0 to 2 s after the one before, faults, units taken away
// mid-flash, an adapter unplugged, and a stop request at a random moment. A unit taken
// away mid-flash is followed after 0.6 s at the least: one put on sooner takes the rest
// of that flash, and the two share one record (the guide says so).
TEST(Station, RandomRunsKeepOneTrueRecordPerUnit) {
    for (const unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const int adapters = 2 + static_cast<int>(random() % 3);
        std::string units;
        for (int a = 0; a < adapters; ++a) {
            const int count = 5 + static_cast<int>(random() % 6);
            const bool unplugs = random() % 3 == 0;
            units += a == 0 ? "" : "|";
            bool afterTakeAway = false;
            for (int u = 0; u < count; ++u) {
                std::uint8_t key = kKeys[random() % std::size(kKeys)];
                const int draw = static_cast<int>(random() % 100);
                const std::string at = std::to_string(30 + random() % 270);
                std::string items;
                if (unplugs && u == count - 1) items = "disconnect@" + at;
                else if (draw < 10) items = "random@0.02";
                else if (draw < 20) items = "refuse@5-2500";
                else if (draw < 35) items = "takeaway@" + at;
                else if (draw < 40) key = 3;  // not supported
                else if (draw < 45) items = "noreply@2-60";
                else if (draw < 55) items = "stay@1500";
                const auto pause = (afterTakeAway ? 600 + random() % 1401 : random() % 2001);
                afterTakeAway = items.starts_with("takeaway");
                units += (u == 0 ? "" : ",") + std::to_string(key) + "@" + std::to_string(pause);
                if (!items.empty()) units += "(" + items + ")";
            }
        }
        SCOPED_TRACE("units=" + units);
        cli::StationSettings settings;
        for (int a = 1; a <= adapters; ++a) settings.serials.push_back("EMU" + std::to_string(a));
        // Half the runs stop early, most likely mid-flash; the others once every unit
        // had its time (the instant emulator goes through them in well under a second).
        const auto stopAfter = seed % 2 == 0 ? std::chrono::milliseconds(5 + random() % 60) : std::chrono::milliseconds(1500);
        StationRun run;
        {
            const StopAfter stop(stopAfter);
            RunStation(run, "adapter=" + Adapters(adapters) + ",seed=" + std::to_string(seed) + ",units=" + units,
                       settings);
        }

        int ok = 0, failed = 0, partial = 0;
        for (int a = 0; a < adapters; ++a) {
            const std::string serial = "EMU" + std::to_string(a + 1);
            const auto records = run.RecordsOf(serial);
            std::size_t r = 0;
            for (const auto& unit : run.Units(static_cast<std::size_t>(a))) {
                const std::string name(FindCatalogueRow(unit.key)->displayName);
                const bool matches = r < records.size() &&
                                     (records[r].result.deviceName.empty() || records[r].result.deviceName == name) &&
                                     (unit.writes > 0 || !records[r].Success());
                if (!matches) {
                    EXPECT_EQ(unit.writes, 0u) << serial << ": a unit that took writes has no record";
                    continue;
                }
                const UnitRecord& record = records[r++];
                if (record.Success()) {
                    const auto row = FindCatalogueRow(unit.key);
                    EXPECT_TRUE(HoldsImage(unit.memory, emu::DeviceProfile(unit.key).memory, ImageOf(unit.key), row->imageId))
                        << serial << ": recorded OK but does not hold its image";
                }
                if (record.result.deviceState == DeviceState::Unchanged) {
                    EXPECT_EQ(unit.memory, emu::DeviceProfile(unit.key).memory) << serial << ": " << record.result.text;
                }
            }
            EXPECT_EQ(r, records.size()) << serial << ": a record of no unit, or two of one";
            for (const auto& record : records) {
                ++(record.Success() ? ok : failed);
                partial += record.result.deviceState == DeviceState::Partial;
            }
        }
        // The totals are the log's, and every adapter was closed.
        EXPECT_EQ(run.display.finished.ok, ok);
        EXPECT_EQ(run.display.finished.failed, failed);
        EXPECT_EQ(run.display.finished.partial, partial);
        for (const auto& e : run.emulators) EXPECT_FALSE(e->IsOpen());
        // Stopped, or ended on its own once every adapter was unplugged.
        if (run.display.why.starts_with("stopped by")) EXPECT_EQ(run.status, 128 + SIGINT);
        else EXPECT_EQ(run.status, partial > 0 ? 4 : failed > 0 ? 1 : 0) << run.display.why;
    }
}

TEST(Station, AUnitThatStaysAfterAFailureIsNotFlashedAgainUntilItWasTakenAway) {
    // An unsupported unit that loses every other reply while it stays: one hello
    // unanswered between answered ones is a reply lost on the line, not the unit gone.
    std::string everyOtherReplyLost;
    for (int exchange = 8; exchange <= 60; exchange += 2) everyOtherReplyLost += ";noreply@" + std::to_string(exchange);
    const struct {
        std::string first;
        DeviceState left;
    } cases[] = {
        {"1@600(refuse@40-400;stay@5000)", DeviceState::Partial},
        {"3@600(stay@3000" + everyOtherReplyLost + ")", DeviceState::Unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        cli::StationSettings settings;
        settings.count = 2;
        StationRun run;
        RunStation(run, "units=" + c.first + ",9@600", settings);
        ASSERT_EQ(run.log.records.size(), 2u);
        EXPECT_EQ(run.log.records[0].result.deviceState, c.left);
        EXPECT_TRUE(run.log.records[1].Success()) << run.log.records[1].result.text;
        EXPECT_EQ(run.log.records[1].result.deviceName, FindCatalogueRow(9)->displayName);
        EXPECT_TRUE(run.Saw(StationEventKind::UnitStays, "EMU1"));
    }
}

TEST(Station, TheLastUnitOfTheCountEndsItsAdapterWithoutAnotherHello) {
    // The unit would stay for a day: the adapter must not wait for it to go, nor ask
    // it anything while the station writes the last record down (slowly, here).
    cli::StationSettings settings;
    settings.count = 1;
    StationRun run;
    run.log.slowness = std::chrono::seconds(1);
    RunStation(run, "units=12@600(stay@86400000)", settings);
    ASSERT_EQ(run.log.records.size(), 1u);
    EXPECT_TRUE(run.log.records[0].Success()) << run.log.records[0].result.text;
    ASSERT_EQ(run.emulators.size(), 2u);  // the listing's, and the adapter's
    const auto& calls = run.emulators[1]->Calls();
    auto isWrite = [](const emu::RecordedCall& c) { return c.name == "FT_Write" && !c.data.empty(); };
    const auto lastRequest = std::find_if(calls.rbegin(), calls.rend(), [&](const auto& c) {
        return isWrite(c) && c.data[0] != 'Q';
    });
    ASSERT_NE(lastRequest, calls.rend());
    EXPECT_TRUE(std::none_of(calls.rbegin(), lastRequest, isWrite)) << "a hello after the flash";
    EXPECT_EQ(calls.back().name, "FT_Close");
}

// The adapter pulled out during the last unit of the count (while it is identified, or
// mid-flash) is reported lost, not closed as if it were still there.
TEST(Station, AnAdapterPulledOutDuringTheLastUnitIsReportedLost) {
    for (const int exchange : {1, 100}) {
        SCOPED_TRACE("pulled out after exchange " + std::to_string(exchange));
        cli::StationSettings settings;
        settings.count = 2;
        StationRun run;
        RunStation(run, "units=12@600,12@600(disconnect@" + std::to_string(exchange) + ")", settings);
        ASSERT_EQ(run.log.records.size(), 2u);
        EXPECT_FALSE(run.log.records[1].Success());
        EXPECT_TRUE(run.Saw(StationEventKind::AdapterLost, "EMU1"));
        EXPECT_FALSE(run.Saw(StationEventKind::AdapterClosed, "EMU1"));
    }
}

TEST(Station, AUnitSwappedMidFlashIsNeverReportedOk) {
    // Taken away mid-flash, and the next one put in before its silence showed (one
    // request unanswered): the flash goes on into it, and each of the two holds part
    // of the image.
    cli::StationSettings settings;
    settings.count = 1;
    StationRun run;
    RunStation(run, "units=1@600(takeaway@1500),1@100", settings);
    ASSERT_EQ(run.log.records.size(), 1u);
    EXPECT_FALSE(run.log.records[0].Success());
    EXPECT_EQ(run.log.records[0].result.deviceState, DeviceState::Partial);
    EXPECT_THAT(run.log.records[0].result.text, HasSubstr("swapped"));
    const auto units = run.Units(0);
    ASSERT_EQ(units.size(), 2u);
    // The unit the flash ended on took only the later blocks.
    EXPECT_NE(units[1].memory, ImageOf(1));
}

// A unit put on right after the one before left answers the hellos before any goes
// unanswered: what it answers (the version it holds, not the one just written) shows
// that it is another unit.
TEST(Station, AUnitPutOnAtOnceAfterTheOneBeforeIsFlashedAndRecorded) {
    for (const int pause : {0, 100, 150, 200, 250, 300, 400}) {
        for (const char* key : {"12", "139"}) {  // word- and byte-addressed families
            SCOPED_TRACE("unit " + std::string(key) + ", the second put on " + std::to_string(pause) + " ms after");
            cli::StationSettings settings;
            settings.count = 2;
            StationRun run;
            const StopAfter limit(std::chrono::seconds(30));
            RunStation(run, std::string("units=") + key + "@100," + key + "@" + std::to_string(pause), settings);
            ASSERT_EQ(run.log.records.size(), 2u);
            for (const auto& r : run.log.records) EXPECT_TRUE(r.Success()) << r.result.text;
            const auto units = run.Units(0);
            ASSERT_EQ(units.size(), 2u);
            const auto k = static_cast<std::uint8_t>(std::stoi(key));
            for (const auto& unit : units) {
                EXPECT_TRUE(HoldsImage(unit.memory, emu::DeviceProfile(k).memory, ImageOf(k), FindCatalogueRow(k)->imageId));
            }
        }
    }
}

// A unit silent for two requests in a row during its flash was taken away: its flash
// ends there, partly written, and whatever answers next is a unit of its own, put back
// or another.
TEST(Station, AUnitTakenAwayMidFlashIsRecordedPartlyWrittenAndTheNextIsANewUnit) {
    const struct {
        const char* units;
        const char* why;
    } cases[] = {
        {"units=12(takeaway@40),12@600", "another unit of the same kind"},
        {"units=12(takeaway@40),9@1500", "another kind, long after"},
        {"units=139(takeaway@60),139@700", "a byte-addressed unit"},
        {"adapter=serial,units=12(takeaway@40),12@600", "on the serial link, which echoes every request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + ": " + c.why);
        cli::StationSettings settings;
        settings.count = 2;
        StationRun run;
        const StopAfter limit(std::chrono::seconds(30));
        RunStation(run, c.units, settings);
        ASSERT_EQ(run.log.records.size(), 2u);
        const auto& away = run.log.records[0];
        EXPECT_EQ(away.result.deviceState, DeviceState::Partial) << away.result.text;
        EXPECT_EQ(away.result.exitStatus, 4);
        EXPECT_THAT(away.result.text, HasSubstr("taken away during the flash"));
        EXPECT_TRUE(run.log.records[1].Success()) << run.log.records[1].result.text;
        const auto units = run.Units(0);
        ASSERT_EQ(units.size(), 2u);
        const auto row = FindCatalogueRow(units[1].key);
        EXPECT_TRUE(HoldsImage(units[1].memory, emu::DeviceProfile(units[1].key).memory, ImageOf(units[1].key), row->imageId));
        EXPECT_EQ(run.status, 4);
    }
}

// With no adapter at work the station says what it waits for, at once and once.
TEST(Station, WithNoAdapterTheStationSaysItWaitsForOne) {
    cli::StationSettings settings;
    settings.all = true;
    settings.discoveryInterval = std::chrono::milliseconds(50);
    StationRun run;
    {
        const StopAfter limit(std::chrono::seconds(1));
        RunStation(run, "adapter=none", settings);
    }
    ASSERT_FALSE(run.display.events.empty());
    const auto& first = run.display.events.front();
    EXPECT_EQ(first.kind, StationEventKind::AwaitingAdapter);
    EXPECT_EQ(first.serial, "");
    EXPECT_THAT(first.text, HasSubstr("waiting for an adapter"));
    EXPECT_EQ(run.display.events.size(), 1u);
    EXPECT_THAT(run.display.why, HasSubstr("stopped by Ctrl-C"));
}

TEST(Station, AnAdapterPluggedInMidRunOrPluggedBackInIsTakenUpWithItsUnits) {
    // EMU2 comes at 0.3 s (--all) or is there from the start (named), is pulled out at
    // 1.5 s and plugged back in at 2.1 s; each time it brings two units.
    const struct {
        const char* name;
        const char* plug;
        bool all;
    } cases[] = {
        {"--all, plugged in mid-run", "2@300-1500@2100", true},
        {"--adapter EMU1 --adapter EMU2, plugged back in", "2@0-1500@2100", false},
    };
    const std::vector<std::string> names = {std::string(FindCatalogueRow(12)->displayName),
                                            std::string(FindCatalogueRow(32)->displayName)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cli::StationSettings settings;
        settings.all = c.all;
        if (!c.all) settings.serials = {"EMU1", "EMU2"};
        settings.count = 6;
        settings.discoveryInterval = std::chrono::milliseconds(50);
        StationRun run;
        const StopAfter limit(std::chrono::seconds(20));
        RunStation(run, std::string("adapter=programmer+programmer,plug=") + c.plug + ",units=1@800,9@800|12@800,32@800",
                   settings);

        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.log.records.size(), 6u);
        const auto records = run.RecordsOf("EMU2");
        ASSERT_EQ(records.size(), 4u);
        for (std::size_t u = 0; u < records.size(); ++u) {
            EXPECT_TRUE(records[u].Success()) << records[u].result.text;
            EXPECT_EQ(records[u].result.deviceName, names[u % 2]);
        }
        std::vector<StationEventKind> lifetime;
        for (const auto& e : run.display.events) {
            if (e.serial == "EMU2" && (e.kind == StationEventKind::AdapterReady || e.kind == StationEventKind::AdapterLost ||
                                       e.kind == StationEventKind::AdapterClosed)) {
                lifetime.push_back(e.kind);
            }
        }
        EXPECT_TRUE(run.Saw(StationEventKind::AwaitingAdapter, "EMU2")) << "the screen says it waits for it";
        EXPECT_EQ(lifetime, (std::vector{StationEventKind::AdapterReady, StationEventKind::AdapterLost,
                                         StationEventKind::AdapterReady, StationEventKind::AdapterClosed}));
        // Each plug-in's driver saw its own two units, and they hold their images.
        int flashed = 0;
        for (const auto& e : run.emulators) {
            for (const auto& unit : e->Units(1)) {
                const auto row = FindCatalogueRow(unit.key);
                EXPECT_TRUE(HoldsImage(unit.memory, emu::DeviceProfile(unit.key).memory, ImageOf(unit.key), row->imageId));
                ++flashed;
            }
        }
        EXPECT_EQ(flashed, 4);
    }
}

// The same words, exit statuses and hints as the device commands give for the same
// choice (CliAdapter.*), and nothing opened. No adapter at all is the window's message
// box, as the device commands show it; the rest are lines of the station's own.
TEST(Station, RefusesAnAdapterChoiceItCannotMakeBeforeOpeningAny) {
    const char* const choose = "or take them all with --all";
    const char* const unknown = "the serial of an attached adapter";
    const char* const twice = "give --adapter once for each adapter";
    const char* const nameEach = "name each adapter the station is to drive with --adapter SERIAL;";
    const char* const plugIn = "plug in the Device Programmer";
    const char* const inUse = "another program holds the adapter";
    const char* const permission = "may not be opened";
    const struct {
        const char* setup;
        std::vector<std::string> serials;
        int status;
        const char* note;
        const char* hint;
        bool all = false;
        bool lists = true;
    } cases[] = {
        {"adapter=programmer+serial", {}, 2, "several adapters are attached: EMU1 (device programmer), EMU2 (serial link)", choose},
        {"adapter=none", {}, 3, "Hardware Not Present: Serial Link, VDP, or Telemetry Station not found!", plugIn},
        {"adapter=programmer", {"EMU7"}, 3, "no adapter with serial \"EMU7\" is attached; attached: EMU1", unknown},
        {"adapter=programmer+serial", {"EMU2", "EMU1", "EMU2"}, 2, "--adapter \"EMU2\" is given twice", twice},
        {"adapter=programmer", {""}, 2, "--adapter needs a serial", unknown},
        {"adapter=programmer+serial:busy", {"EMU1", "EMU2"}, 3, "the serial link EMU2 is attached, in use by another program", inUse},
        {"adapter=serial:busy", {}, 3, "the serial link EMU1 is attached, in use by another program", inUse},
        {"adapter=telemetry:denied", {"EMU1"}, 3, "the telemetry station EMU1 is attached, no permission", permission},
        {"adapter=programmer", {}, 2, "cannot list the adapters without opening them", nameEach, false, false},
        {"adapter=programmer", {}, 2, "cannot list the adapters without opening them", nameEach, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " " + c.note);
        cli::StationSettings settings;
        settings.serials = c.serials;
        settings.all = c.all;
        StationRun run;
        {
            // A choice wrongly made would wait for units for ever.
            StopAfter stop(std::chrono::seconds(5));
            RunStation(run, c.setup, settings, c.lists);
        }
        EXPECT_EQ(run.status, c.status);
        const bool box = std::string_view(c.note).starts_with("Hardware Not Present");
        const auto& said = box ? run.display.messages : run.display.notes;
        EXPECT_TRUE((box ? run.display.notes : run.display.messages).empty());
        ASSERT_EQ(said.size(), 1u);
        EXPECT_THAT(said[0], HasSubstr(c.note));
        ASSERT_EQ(run.display.hints.size(), 1u);
        EXPECT_THAT(run.display.hints[0], HasSubstr(c.hint));
        for (const auto& e : run.emulators) EXPECT_FALSE(e->IsOpen());
        ASSERT_EQ(run.emulators.size(), 1u) << "only the listing's driver was made";
        for (const auto& call : run.emulators[0]->Calls()) EXPECT_NE(call.name, "FT_OpenEx");
    }
}

#if !defined(_WIN32)
// A real signal, to the whole process, while four adapters flash.
TEST(Station, SignalDuringAFourAdapterRunClosesEveryAdapterAndRecordsThePartlyWrittenUnits) {
    const auto log = ScratchFile("station-signal.jsonl");
    CliRunOptions options;
    bool sent = false;
    options.onOutput = [&](pid_t pid, const std::string& out) {
        int flashing = 0;
        for (int n = 1; n <= 4; ++n) {
            flashing += out.find("EMU" + std::to_string(n) + ": flashing Unit C01 25 %") != std::string::npos;
        }
        if (flashing == 4 && !sent) {
            sent = true;
            kill(pid, SIGTERM);
        }
    };
    const CliRun run = RunCli({"station", "--adapter", "EMU1", "--adapter", "EMU2", "--adapter", "EMU3", "--adapter",
                               "EMU4", "--log", log.string(),
                               "--emulate=adapter=" + Adapters(4) + ",units=12@300,speed=real"},
                              options);
    ASSERT_TRUE(sent) << run.out << run.err;
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << run.err;
    for (int n = 1; n <= 4; ++n) EXPECT_THAT(run.out, HasSubstr("EMU" + std::to_string(n) + ": closed"));
    EXPECT_THAT(run.err, HasSubstr("stopped by SIGTERM"));
    const auto bytes = ReadFile(log);
    const auto lines = SplitLines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> records;
    for (const auto& l : lines) {
        if (!l.empty()) records.push_back(l);
    }
    ASSERT_EQ(records.size(), 4u);
    for (const auto& line : records) {
        const auto record = nlohmann::json::parse(line);
        EXPECT_EQ(record["deviceState"], "partial");
        EXPECT_EQ(record["success"], false);
        EXPECT_EQ(record["operation"], "station");
        EXPECT_EQ(record["exitStatus"], 4);
        EXPECT_THAT(record["text"].get<std::string>(), HasSubstr("Flash Interrupted"));
    }
    EXPECT_THAT(run.out, HasSubstr("Total: 0 OK, 4 failed (4 partly written"));
}
#endif

}  // namespace
}  // namespace vt::test
