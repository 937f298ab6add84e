// The benchmarks behind scripts/bench: what the host costs per exchange, how close a
// flash comes to the link's lower bound, and a whole flash at real speed through the
// command line and through the window. See BenchTable.h for how runs are named.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "ReferenceLoop.h"
#include "run/RunLog.h"
#include "run/RunRecord.h"
#include "cli/reporting/StationDisplay.h"
#include "station/Station.h"
#include "core/Context.h"
#include "core/ForwardingDriver.h"
#include "core/Screen.h"
#include "drivers/DriverChoice.h"
#include "emulator/EmulatedRig.h"
#include "flash/BlockEngines.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "images/Decoder.h"
#include "link/VDPModule.h"

extern char** environ;

using namespace vt;

namespace {

using Seconds = std::chrono::duration<double>;

// A device of each flash plan: catalogue keys of the emulator's profiles.
struct PlanDevice {
    const char* name;
    const char* key;
};
constexpr PlanDevice kPlans[] = {
    {"default-word-plan", "1"}, {"plan-105", "9"}, {"plan-106", "12"}, {"plan-107", "17"}, {"plan-300", "32"},
};

void DecodeImage(benchmark::State& state, std::int16_t id, std::int32_t words) {
    test::EmulatedRig rig("adapter=none", BuiltInResources());
    auto& s = rig.State();
    s.FirmwareImageId = id;
    s.ImageWordCount = words;
    for (auto _ : state) {
        DecodeFirmwareImage(rig.context);
        benchmark::DoNotOptimize(s.ImageBuffer.data());
    }
    if (s.OperationResult != 0) state.SkipWithError("the image did not decode");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * words);
}

// One block engine over a whole image range on the instant emulator. The time
// includes the emulator's side of each exchange, so it bounds the host's from above.
struct EngineRun {
    const char* name;
    const char* device;
    std::int32_t words;
    void (*engine)(Context&);
    std::int16_t first, last;
};
constexpr EngineRun kEngines[] = {
    {"WriteWordBlocks", "1", 4096, WriteWordBlocks, 0, 4092},
    {"VerifyWordBlocks", "1", 4096, VerifyWordBlocks, 0, 4092},
    {"WriteByteBlocks", "32", 8192, WriteByteBlocks, 2048, 16320},
    {"VerifyByteBlocks", "32", 8192, VerifyByteBlocks, 2048, 16368},
};

// Runs `engine` over the whole range; the number of exchanges it took, 0 on failure.
std::uint32_t RunOver(test::EmulatedRig& rig, const EngineRun& run) {
    auto& s = rig.State();
    rig.Emu().ClearCalls();  // the emulator's record would otherwise grow without end
    const auto before = rig.Emu().ExchangeCount();
    s.OperationResult = 0;
    s.RangeStart = run.first;
    s.RangeEnd = run.last;
    s.ImageOffset = 0;
    run.engine(rig.context);
    return s.OperationResult == 0 ? rig.Emu().ExchangeCount() - before : 0;
}

void RunEngine(benchmark::State& state, const EngineRun& run) {
    test::EmulatedRig rig(std::string("device=") + run.device);
    rig.Open();
    auto& s = rig.State();
    s.ImageWordCount = run.words;
    s.ImageBuffer.resize(2 * static_cast<std::size_t>(run.words));
    std::iota(s.ImageBuffer.begin(), s.ImageBuffer.end(), std::uint8_t{7});
    s.WriteBlockSize = 64;
    s.VerifyBlockSize = 16;
    // Verifies read back memory that holds the image, as after a write; both word and
    // byte addressing keep image byte X at memory byte X.
    auto& memory = rig.Emu().Memory();
    std::copy_n(s.ImageBuffer.begin(), std::min(memory.size(), s.ImageBuffer.size()), memory.begin());
    std::uint32_t exchanges = 0;
    for (auto _ : state) exchanges = RunOver(rig, run);
    if (exchanges == 0) state.SkipWithError("the engine failed");
    state.counters["exchanges"] = exchanges;
}

// Identification and flash of one device on the virtual clock: the modeled time, the
// link's lower bound for the same exchanges and their bare wire time.
void ModelFlash(benchmark::State& state, const PlanDevice& plan, const char* adapter) {
    double modeled = 0, bound = 0, wire = 0;
    for (auto _ : state) {
        test::EmulatedRig rig(std::string("device=") + plan.key + ",adapter=" + adapter, BuiltInResources());
        rig.Open();
        auto& emu = rig.Emu();
        const auto start = emu.VirtualTime();
        const auto boundStart = emu.ExchangeLowerBound();
        const auto wireStart = emu.WireTime();
        CheckDevice(rig.context);
        rig.State().OperationResult = 0;
        FlashDevice(rig.context);
        if (rig.State().OperationResult != 0) state.SkipWithError("flash failed");
        modeled = Seconds(emu.VirtualTime() - start).count();
        bound = Seconds(emu.ExchangeLowerBound() - boundStart).count();
        wire = Seconds(emu.WireTime() - wireStart).count();
    }
    state.counters["modeled_s"] = modeled;
    state.counters["bound_s"] = bound;
    state.counters["wire_s"] = wire;
}

// What a front end's whole session costs on the virtual clock: open the adapter,
// identify, flash, close. `waits` gets the link's sleeps, for the reference loop.
double ModeledSession(const std::string& spec, std::vector<std::chrono::nanoseconds>& waits) {
    test::EmulatedRig rig(spec, BuiltInResources());
    rig.Emu().RecordWaits();
    OpenAdapter(rig.context);
    CheckDevice(rig.context);
    rig.State().OperationResult = 0;
    FlashDevice(rig.context);
    CloseAdapter(rig.context);
    waits = rig.Emu().Waits();
    return Seconds(rig.Emu().VirtualTime()).count();
}

// CPU time of the calling thread: user and system, the kernel's work for its sleeps
// included.
double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Passes every call on to the emulator and adds up the CPU time the calls take,
// sleeps and all: the emulator's share of a session. (The two readings of the clock
// around each call, a few microseconds in all, count as the emulator's.)
class CpuCountingDriver final : public ForwardingDriver {
public:
    using ForwardingDriver::ForwardingDriver;
    double seconds = 0;

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_OpenEx(arg, flags, handle); });
    }
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_GetDeviceInfo(h, description, serial); });
    }
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetBitMode(h, mask, mode); });
    }
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetBaudRate(h, baud); });
    }
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetFlowControl(h, flow, xon, xoff); });
    }
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetLatencyTimer(h, ms); });
    }
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetUSBParameters(h, inSize, outSize); });
    }
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetDataCharacteristics(h, wordLength, stopBits, parity); });
    }
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                         std::uint8_t errorEnabled) noexcept override {
        return Counted(
            [&] { return ForwardingDriver::FT_SetChars(h, eventChar, eventEnabled, errorChar, errorEnabled); });
    }
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_SetTimeouts(h, readMs, writeMs); });
    }
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_Write(h, buffer, count, written); });
    }
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_Read(h, buffer, count, returned); });
    }
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_Purge(h, mask); });
    }
    FtStatus FT_Close(FtHandle h) noexcept override {
        return Counted([&] { return ForwardingDriver::FT_Close(h); });
    }

private:
    FtStatus Counted(auto call) noexcept {
        const double start = ThreadCpuSeconds();
        const FtStatus status = call();
        seconds += ThreadCpuSeconds() - start;
        return status;
    }
};

// A screen that shows nothing: the session with no front end.
class BlankScreen final : public Screen {
public:
    void SetStatusText(std::string_view) override {}
    void SetDeviceName(std::string_view) override {}
    void ShowPicture(int) override {}
    void SetButtonVisible(int, bool) override {}
    void SetButtonEnabled(int, bool) override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(double) override {}
    void SetProgressValue(double) override {}
    void ShowMessage(std::string_view, std::string_view) override {}
    void PumpEvents() override {}
    void Unload() override {}
};

struct SessionCpu {
    double emulator = 0;  // inside the emulator's calls
    double all = 0;       // the whole session: the emulator, the link and the core
    bool complete = false;
};

// The front ends' session (open, identify, flash, close) at real speed in this
// process, with no front end and the emulator as a front end makes it: the CPU the
// emulator takes for the same flash on this machine now.
SessionCpu EmulatorAlone(const std::string& spec) {
    std::string error;
    auto emulator = CreateDriver({"emulator", spec, EmulatorSpeed::RealTime}, error);
    if (!emulator) return {};
    CpuCountingDriver driver(*emulator);
    BlankScreen screen;
    Context context(driver, screen, BuiltInResources());
    SessionCpu cpu;
    const double start = ThreadCpuSeconds();
    OpenAdapter(context);
    CheckDevice(context);
    const bool identified = context.state.OperationResult == 0;
    context.state.OperationResult = 0;
    FlashDevice(context);
    cpu.complete = identified && context.state.OperationResult == 0;
    CloseAdapter(context);
    cpu.all = ThreadCpuSeconds() - start;
    cpu.emulator = driver.seconds;
    return cpu;
}

struct ProcessTimes {
    int status = -1;
    double wall = 0;
    double cpu = 0;  // user and system
    double maxRssKb = 0;  // the process's peak resident memory
};

// The peak resident memory of a running process (VmHWM), in kB; 0 once it is gone.
double PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr);
    }
    return 0;
}

// Starts a process and waits for its exit; with `stopAfter`, leaves it that many
// seconds and then asks it to stop (SIGTERM), as an operator would. Its wall and CPU
// times to its exit.
ProcessTimes RunProcess(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment,
                        std::optional<double> stopAfter = std::nullopt) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessTimes times;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        auto stopAt = stopAfter ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                    Seconds(*stopAfter))
                                      : std::chrono::steady_clock::time_point::max();
        int status = 0;
        rusage usage{};
        pid_t ended = 0;
        // The child's peak is read from its own memory while it runs: its ru_maxrss
        // would start from this process's peak, which a spawned child takes over at exec.
        while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0) {
            times.maxRssKb = std::max(times.maxRssKb, PeakResidentKb(pid));
            if (std::chrono::steady_clock::now() >= stopAt) {
                kill(pid, SIGTERM);
                stopAt = std::chrono::steady_clock::time_point::max();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (ended == pid && WIFEXITED(status)) times.status = WEXITSTATUS(status);
        times.wall = Seconds(std::chrono::steady_clock::now() - start).count();
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    return times;
}

// One real-speed flash as its own process, the way a user starts it.
void RealSpeedFlash(benchmark::State& state, const PlanDevice& plan, bool window) {
    const std::string spec = std::string("device=") + plan.key;
    std::vector<std::chrono::nanoseconds> waits;
    const double modeled = ModeledSession(spec, waits);
    ProcessTimes times;
    double reference = 0;
    SessionCpu alone;
    for (auto _ : state) {
        if (window) {
            times = RunProcess({VT_WINDOW_RUN_PATH, spec}, {"QT_QPA_PLATFORM=offscreen"});
        } else {
            times = RunProcess({VT_CLI_PATH, "flash", "--yes", "--emulate=" + spec + ",speed=real"}, {});
        }
        // Right after the run, so that both meet the machine in the same mood.
        reference = bench::RunReferenceLoop(waits).count();
        alone = EmulatorAlone(spec);
        state.SetIterationTime(times.wall);
    }
    if (times.status != 0) state.SkipWithError("the flash did not complete");
    if (!alone.complete) state.SkipWithError("the flash without a front end did not complete");
    state.counters["wall_s"] = times.wall;
    state.counters["modeled_s"] = modeled;
    state.counters["reference_s"] = reference;
    state.counters["cpu_s"] = times.cpu;
    state.counters["emulator_cpu_s"] = alone.emulator;
    state.counters["bare_cpu_s"] = alone.all;
}

// A production line: `count` flashes at once, each its own process on its own
// emulated adapter (chosen by serial, as a line's processes are), at real speed.
// Wall time runs from the first start to the last exit; CPU time is summed.
void ProductionLine(benchmark::State& state, const PlanDevice& plan, int count) {
    std::string adapters = "programmer";
    for (int i = 1; i < count; ++i) adapters += "+programmer";
    const std::string spec = std::string("--emulate=device=") + plan.key + ",adapter=" + adapters + ",speed=real";
    double wall = 0;
    double cpu = 0;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::pair<pid_t, posix_spawn_file_actions_t>> children(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> arguments{VT_CLI_PATH, "flash", "--yes", "-q", "--adapter",
                                               "EMU" + std::to_string(i + 1), spec};
            std::vector<char*> argv;
            for (auto& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            auto& [pid, actions] = children[static_cast<std::size_t>(i)];
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        }
        cpu = 0;
        failed = 0;
        for (auto& [pid, actions] : children) {
            int status = 0;
            rusage usage{};
            if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++failed;
            }
            auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
            cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
            posix_spawn_file_actions_destroy(&actions);
        }
        wall = Seconds(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
    }
    if (failed != 0) state.SkipWithError("a flash of the batch did not complete");
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["processes"] = count;
}

// The station's units on each adapter: a plan-106 device three times, a short pause
// between them, as a quick operator swaps them.
constexpr int kStationUnits = 3;
const std::string kStationUnitText = "12@300,12@300,12@300";

std::string Programmers(int count) {
    std::string adapters = "programmer";
    for (int i = 1; i < count; ++i) adapters += "+programmer";
    return adapters;
}

// One adapter's station session on the virtual clock, in this process: the modeled
// time of its units and the link's sleeps, for the reference loop.
double ModeledStation(std::vector<std::chrono::nanoseconds>& waits) {
    const std::string setup = "units=" + kStationUnitText;
    std::vector<std::unique_ptr<emu::EmulatorDriver>> emulators;
    const cli::DriverFactory factory = [&](std::string& error) -> std::unique_ptr<AdapterDriver> {
        auto emu = emu::CreateEmulator(setup, EmulatorSpeed::Instant, error);
        if (emu) emu->RecordWaits();
        emulators.push_back(std::move(emu));
        return std::make_unique<ForwardingDriver>(*emulators.back());
    };
    std::ostringstream ignored;
    const auto display = cli::MakeStationDisplay(cli::StationDisplayKind::Lines, false, ignored, ignored);
    cli::StationSettings settings;
    settings.count = kStationUnits;
    cli::RunStation(settings, factory, *display, nullptr);
    // The first driver only lists the adapters; the second drove the adapter.
    waits = emulators.back()->Waits();
    return Seconds(emulators.back()->VirtualTime()).count();
}

// The station with `count` adapters at real speed, as its own process, until it has
// flashed every unit of every adapter.
void StationRun(benchmark::State& state, int count) {
    std::vector<std::chrono::nanoseconds> waits;
    const double modeled = ModeledStation(waits);
    ProcessTimes times;
    double reference = 0;
    for (auto _ : state) {
        times = RunProcess({VT_CLI_PATH, "station", "--all", "--count", std::to_string(count * kStationUnits),
                            "--emulate=adapter=" + Programmers(count) + ",units=" + kStationUnitText + ",speed=real"},
                           {});
        reference = bench::RunReferenceLoop(waits).count();
        state.SetIterationTime(times.wall);
    }
    if (times.status != 0) state.SkipWithError("the station did not flash every unit");
    state.counters["wall_s"] = times.wall;
    state.counters["modeled_s"] = modeled;
    state.counters["reference_s"] = reference;
    state.counters["cpu_s"] = times.cpu;
    state.counters["units"] = count * kStationUnits;
    state.counters["max_rss_kb"] = times.maxRssKb;
}

// Resident memory and open descriptors of this process, as the kernel counts them.
struct Footprint {
    double rssKb = 0;
    int descriptors = 0;
};

Footprint ReadFootprint() {
    Footprint now;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) now.rssKb = std::stod(line.substr(6));
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; it != end; it.increment(error)) {
        ++now.descriptors;
    }
    return now;  // the count includes the descriptor the listing itself held open
}

// Output that goes nowhere, each character still formatted and written.
class Discard final : public std::streambuf {
protected:
    int overflow(int ch) override { return ch; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The line display, written nowhere, that notes the process's footprint when the
// station has finished its warm-up units and again after its last unit, while the
// station is still running: what a long shift leaves behind before anything is torn down.
class FootprintDisplay final : public cli::StationDisplay {
public:
    FootprintDisplay(int warmUpUnits, int allUnits) : warmUp_(warmUpUnits), all_(allUnits) {}

    void Show(const cli::StationEvent& event, const cli::StationTotals& totals) override {
        lines_->Show(event, totals);
        if (event.kind != cli::StationEventKind::UnitDone) return;
        ++units_;
        if (units_ == warmUp_) {
            start = ReadFootprint();
            startedAt = std::chrono::steady_clock::now();
        }
        if (units_ == all_) {
            end = ReadFootprint();
            endedAt = std::chrono::steady_clock::now();
        }
    }
    void Message(std::string_view title, std::string_view text) override { lines_->Message(title, text); }
    void Note(std::string_view text) override { lines_->Note(text); }
    void Hint(std::string_view text) override { lines_->Hint(text); }
    void Finish(const cli::StationTotals& totals, std::string_view why) override {
        lines_->Finish(totals, why);
        failed = totals.failed;
    }

    Footprint start, end;
    std::chrono::steady_clock::time_point startedAt, endedAt;
    int failed = -1;

private:
    Discard discard_;
    std::ostream nowhere_{&discard_};
    std::unique_ptr<cli::StationDisplay> lines_ =
        cli::MakeStationDisplay(cli::StationDisplayKind::Lines, false, nowhere_, nowhere_);
    const int warmUp_, all_;
    int units_ = 0;
};

// Each unit's record in a run log, as the station command keeps it.
class SoakLog final : public cli::UnitLog {
public:
    explicit SoakLog(std::unique_ptr<cli::RunLog> log) : log_(std::move(log)) {}
    bool Write(const cli::UnitRecord& record, std::string& error) override {
        return log_->Append(cli::RunRecordLine(record.result, record.details), error);
    }

private:
    std::unique_ptr<cli::RunLog> log_;
};

// A long shift: one adapter's station flashing `units` units one after another on the
// instant emulator, in this process, with its display and its run log, its drivers
// made as the command line makes them. The footprint is taken after
// `kSoakWarmUpUnits` units, once the first units' one-time allocations are made, and
// after the last: what grows in between grows with the units.
constexpr int kSoakWarmUpUnits = 100;

void StationSoak(benchmark::State& state, int units) {
    const int all = kSoakWarmUpUnits + units;
    std::string text = "units=12@300";
    for (int i = 1; i < all; ++i) text += ",12@300";
    const std::string logPath = "/tmp/vantorelle-bench-soak-" + std::to_string(getpid()) + ".jsonl";
    std::optional<FootprintDisplay> display;
    int status = -1;
    for (auto _ : state) {
        std::filesystem::remove(logPath);
        const cli::DriverFactory factory = [&](std::string& error) {
            return CreateDriver({"emulator", text, EmulatorSpeed::Instant}, error);
        };
        std::string error;
        auto runLog = cli::RunLog::Open(logPath, error);
        if (!runLog) {
            state.SkipWithError(error.c_str());
            return;
        }
        SoakLog log(std::move(runLog));
        display.emplace(kSoakWarmUpUnits, all);
        cli::StationSettings settings;
        settings.count = all;
        status = cli::RunStation(settings, factory, *display, &log);
        state.SetIterationTime(Seconds(display->endedAt - display->startedAt).count());
    }
    std::filesystem::remove(logPath);
    if (status != 0 || display->failed != 0 || display->end.descriptors == 0) {
        state.SkipWithError("the station did not flash every unit");
        return;
    }
    state.counters["units"] = units;
    state.counters["wall_s"] = Seconds(display->endedAt - display->startedAt).count();
    state.counters["rss_start_kb"] = display->start.rssKb;
    state.counters["rss_end_kb"] = display->end.rssKb;
    state.counters["fds_start"] = display->start.descriptors;
    state.counters["fds_end"] = display->end.descriptors;
}

// Eight adapters waiting for units that do not come: what the hellos cost.
void StationIdle(benchmark::State& state, int count) {
    ProcessTimes times;
    for (auto _ : state) {
        times = RunProcess({VT_CLI_PATH, "station", "--all",
                            "--emulate=adapter=" + Programmers(count) + ",units=1@86400000,speed=real"},
                           {}, 10.0);
        state.SetIterationTime(times.wall);
    }
    if (times.status != 128 + SIGTERM) state.SkipWithError("the idle station did not stop for SIGTERM");
    state.counters["wall_s"] = times.wall;
    state.counters["cpu_s"] = times.cpu;
}

// A run log of `records` lines as the run record writes them: twelve adapters on four
// hosts, three devices, one unit in twenty failed or partly written, spread over the
// same thirty days whatever the count, so that only the number of lines differs.
std::string WriteRunLog(int records) {
    const std::string path = "/tmp/vantorelle-bench-report-" + std::to_string(records) + ".jsonl";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const char* devices[] = {"Receiver RX-6", "Transmitter TX-16", "Servo S-3"};
    const char* failures[] = {"Write Failure!: Device write error!  Data is corrupted!", "CPU Error!: no flashable CPU"};
    const auto start = std::chrono::sys_days{std::chrono::year{2026} / 11 / 13};
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::days{30});
    for (int i = 0; i < records; ++i) {
        cli::RunResult result{"station", 0, cli::DeviceState::Written, "Flash Complete!",
                              std::chrono::milliseconds(20'000 + (i * 7919) % 40'000), "A" + std::to_string(i % 12) + "C4D",
                              devices[i % 3]};
        if (i % 20 == 7) {
            result = {"station", 4, cli::DeviceState::Partial, failures[0], std::chrono::milliseconds(9'000),
                      result.adapterSerial, result.deviceName};
        } else if (i % 20 == 13) {
            result = {"station", 1, cli::DeviceState::Unchanged, failures[1], std::chrono::milliseconds(900),
                      result.adapterSerial, result.deviceName};
        }
        const cli::RunDetails details{"bench-" + std::to_string(i % 4), 104, "", "", 0x24, 0x31,
                                      "device programmer", "Vantorelle Device Programmer", "libftdi", false};
        std::string line = cli::RunRecordLine(result, details);
        // The record's own time is now: it is set along the thirty days instead.
        const auto at = line.find("\"time\":\"") + 8;
        line.replace(at, 24, cli::UtcTimestamp(start + span * i / records));
        out << line << '\n';
    }
    return path;
}

// vantorelle-cli report over a run log of `records` lines, as its own process.
void ReportRun(benchmark::State& state, int records) {
    const std::string log = WriteRunLog(records);
    ProcessTimes times;
    for (auto _ : state) {
        times = RunProcess({VT_CLI_PATH, "report", log}, {});
        state.SetIterationTime(times.wall);
    }
    std::remove(log.c_str());
    if (times.status != 0) state.SkipWithError("the report failed");
    state.counters["records"] = records;
    state.counters["wall_s"] = times.wall;
    state.counters["cpu_s"] = times.cpu;
    state.counters["max_rss_kb"] = times.maxRssKb;
}

void RegisterAll() {
    benchmark::RegisterBenchmark("host/decode-image-100", DecodeImage, std::int16_t{100}, 4096);
    benchmark::RegisterBenchmark("host/decode-image-300", DecodeImage, std::int16_t{300}, 8192);
    for (const auto& e : kEngines) {
        benchmark::RegisterBenchmark((std::string("host/") + e.name).c_str(), RunEngine, e)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& plan : kPlans) {
        for (const char* adapter : {"programmer", "serial"}) {
            benchmark::RegisterBenchmark((std::string("link/") + plan.name + "/" + adapter).c_str(), ModelFlash,
                                         plan, adapter)
                ->Unit(benchmark::kMillisecond);
        }
    }
    const struct {
        const PlanDevice& plan;
        bool window;
    } realRuns[] = {{kPlans[0], false}, {kPlans[0], true}, {kPlans[4], false}};
    for (const auto& r : realRuns) {
        const std::string name =
            std::string("real/") + r.plan.name + (r.window ? "/window" : "/command-line");
        // Three runs, reported by their median: other processes' load shows up as late
        // wake-ups, which the median keeps out of the figure unless it is the rule.
        benchmark::RegisterBenchmark(name.c_str(), RealSpeedFlash, r.plan, r.window)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    // Run once each: eight real-speed flashes at a time take the machine's attention,
    // and the batch of one is the reference the others are divided by.
    for (const int count : {1, 2, 4, 8}) {
        const std::string name = std::string("scale/") + kPlans[0].name + "/" + std::to_string(count);
        benchmark::RegisterBenchmark(name.c_str(), ProductionLine, kPlans[0], count)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    // The station at real speed, and waiting; once each, for the same reason.
    for (const int count : {1, 4, 8, 16, 32}) {
        benchmark::RegisterBenchmark(("station/plan-106/" + std::to_string(count)).c_str(), StationRun, count)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::RegisterBenchmark("soak/station/10000", StationSoak, 10'000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("idle/station/8", StationIdle, 8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    // The report over a log ten times longer than another: the rate, and whether the
    // memory stayed where it was.
    for (const int records : {100'000, 1'000'000}) {
        benchmark::RegisterBenchmark(("report/run-log/" + std::to_string(records)).c_str(), ReportRun, records)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
}

// --table_out=PATH writes the table there as well.
std::string TakeTableOption(int& argc, char** argv) {
    std::string path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table_out=", 12) == 0) {
            path = argv[i] + 12;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tablePath = TakeTableOption(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RegisterAll();
    bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto figures = bench::TableFigures(reporter.Runs());
    const std::string table = bench::MarkdownTable(figures, reporter.Errors());
    std::cout << "\n" << table;
    if (!tablePath.empty()) {
        std::ofstream(tablePath) << table;
        std::cout << "\nWritten to " << tablePath << "\n";
    }
    const bool allMet = std::all_of(figures.begin(), figures.end(), [](const auto& f) { return f.met; });
    return allMet && reporter.Errors().empty() ? 0 : 1;
}
