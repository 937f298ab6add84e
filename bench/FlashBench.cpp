// Throughput of the core on the emulated device, and the flash times the emulator's
// link model gives for real adapters (counter "link_s": modelled seconds per flash).

#include <benchmark/benchmark.h>

#include "emulator/EmulatedRig.h"
#include "flash/FlashDevice.h"
#include "identify/CheckDevice.h"
#include "images/Decoder.h"

using namespace vt;

namespace {

void BM_DecodeFirmwareImage(benchmark::State& state) {
    test::EmulatedRig rig("adapter=none", BuiltInResources());
    auto& s = rig.State();
    s.FirmwareImageId = static_cast<std::int16_t>(state.range(0));
    s.ImageWordCount = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        DecodeFirmwareImage(rig.context);
        benchmark::DoNotOptimize(s.ImageBuffer.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * state.range(1));
}
BENCHMARK(BM_DecodeFirmwareImage)->Args({100, 4096})->Args({300, 8192});

// Identify and flash one device; `adapter` picks the link the model times.
void FlashOnce(benchmark::State& state, const char* device, const char* adapter) {
    double linkSeconds = 0;
    std::uint32_t exchanges = 0;
    for (auto _ : state) {
        test::EmulatedRig rig(std::string("device=") + device + ",adapter=" + adapter, BuiltInResources());
        rig.Open();
        const auto start = rig.Emu().VirtualTime();
        CheckDevice(rig.context);
        rig.State().OperationResult = 0;
        FlashDevice(rig.context);
        if (rig.State().OperationResult != 0) state.SkipWithError("flash failed");
        linkSeconds = std::chrono::duration<double>(rig.Emu().VirtualTime() - start).count();
        exchanges = rig.Emu().ExchangeCount();
    }
    state.counters["link_s"] = linkSeconds;
    state.counters["exchanges"] = exchanges;
}

void BM_FlashDefaultWordPlan(benchmark::State& state) { FlashOnce(state, "1", "programmer"); }
void BM_FlashDefaultWordPlanSerial(benchmark::State& state) { FlashOnce(state, "1", "serial"); }
void BM_FlashPlan105(benchmark::State& state) { FlashOnce(state, "9", "programmer"); }
void BM_FlashPlan106(benchmark::State& state) { FlashOnce(state, "12", "programmer"); }
void BM_FlashPlan107(benchmark::State& state) { FlashOnce(state, "17", "programmer"); }
void BM_FlashPlan300(benchmark::State& state) { FlashOnce(state, "32", "programmer"); }
BENCHMARK(BM_FlashDefaultWordPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashDefaultWordPlanSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashPlan105)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashPlan106)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashPlan107)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashPlan300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
