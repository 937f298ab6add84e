/*
 * Turns a run number into an emulator set-up text. A Draw seeded by the number picks a plan row, a
 * device key from that row, an adapter and an emulator seed, and then Faults builds a
 * semicolon-separated fault list. Every choice comes from the same Draw in a fixed order, so
 * adding or moving a draw changes the set-up of every run number.
 */
#include "RunDraw.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace vt::campaign {
namespace {

// clang-format off
const std::vector<PlanRow> kPlanRows{
    {"default word plan, receivers A", {0, 1, 2, 5, 6, 7, 8}, 2224},
    {"default word plan, satellite",   {16}, 2224},
    {"default word plan, transmitters", {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 139}, 2224},
    {"105", {9, 10, 11}, 2294},
    {"106", {12, 13, 14}, 406},
    {"107", {17}, 1046},
    {"300", {32}, 1126},
    {"301", {33}, 1126},
    {"302", {34}, 1126},
};
// clang-format on

constexpr std::array<const char*, 3> kAdapters{"programmer", "telemetry", "serial"};

// The kinds a random fault can be drawn from.
constexpr std::array<const char*, 11> kRandomKinds{"noreply",  "noecho", "short",  "split",   "corrupt",  "bitflip",
                                                   "checksum", "echo",   "refuse", "ioerror", "writefail"};
// The same, and the one kind that only a script places.
constexpr std::array<const char*, 12> kScriptedKinds{"noreply", "noecho",  "short",     "split",    "corrupt",
                                                     "bitflip", "checksum", "echo",     "refuse",   "ioerror",
                                                     "writefail", "purgefail"};

// The driver calls a "fail@" item may name.
constexpr std::array<const char*, 13> kDriverCalls{
    "FT_OpenEx",      "FT_SetBitMode", "FT_SetBaudRate", "FT_SetFlowControl", "FT_SetLatencyTimer",
    "FT_SetUSBParameters", "FT_SetDataCharacteristics", "FT_SetChars", "FT_SetTimeouts",
    "FT_Write",       "FT_Read",       "FT_Purge",       "FT_Close"};
// Statuses a "fail@" item may attach, added with chance one half.
constexpr std::array<unsigned, 9> kFailStatuses{1, 2, 3, 5, 6, 7, 10, 17, 18};

// SplitMix64 then xorshift: fixed arithmetic, unlike the standard distributions, whose
// results differ between standard libraries.
class Draw {
public:
    // Equal run numbers give equal starting states, and so equal sequences of draws.
    explicit Draw(std::uint64_t run) : state_(run * 0x9E3779B97F4A7C15ull + 0x7F4A7C159E3779B9ull) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be nonzero; each caller passes a table size, a positive count or a sum with a
    // positive constant.
    std::uint64_t Below(std::uint64_t n) { return Next() % n; }
    // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1) that is exactly
    // representable.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }
    template <typename T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[Below(N)];
    }

private:
    std::uint64_t state_;
};

std::string RandomItem(Draw& d) {
    // Rates from 0.0005 to 0.5, evenly spread on a log scale.
    const double rate = std::pow(10.0, -3.3 + 3.0 * d.Unit());
    // A Unit of 0.5 gives 10^-1.8, about 0.015849, printed as "0.01585".
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", rate);
    std::string item = std::string("random@") + text;
    if (d.Chance(0.2)) return item;  // the default kinds
    std::string kinds;
    // Each kind is included with chance one half, and the loop repeats until at least one is
    // picked, so an explicit kind list is never empty.
    while (kinds.empty()) {
        for (const char* kind : kRandomKinds) {
            if (!d.Chance(0.5)) continue;
            if (!kinds.empty()) kinds += '+';
            kinds += kind;
        }
    }
    return item + ":" + kinds;
}

std::string Faults(Draw& d, std::uint32_t exchanges) {
    std::vector<std::string> items;
    if (d.Chance(0.85)) items.push_back(RandomItem(d));
    // The disconnect point can land up to ten exchanges past the row's count, beyond what a clean
    // run makes.
    if (d.Chance(0.2)) items.push_back("disconnect@" + std::to_string(d.Below(exchanges + 10)));
    if (d.Chance(0.2)) {
        const auto count = 1 + d.Below(3);
        // One to three purge failures, each at an exchange from 1 to the row's count; two may land
        // on the same exchange.
        for (std::uint64_t i = 0; i < count; ++i) items.push_back("purgefail@" + std::to_string(1 + d.Below(exchanges)));
    }
    if (d.Chance(0.1)) {
        // A burst long enough to spend a retry budget now and then.
        const auto first = 1 + d.Below(exchanges);
        // A first of 100 and a draw of 79 give "kind@100-179"; a draw of 0 gives a one-exchange
        // range.
        const auto last = first + d.Below(80);
        items.push_back(std::string(d.Pick(kScriptedKinds)) + "@" + std::to_string(first) + "-" + std::to_string(last));
    }
    if (d.Chance(0.06)) {
        std::string item = std::string("fail@") + d.Pick(kDriverCalls);
        if (d.Chance(0.5)) item += ":" + std::to_string(d.Pick(kFailStatuses));
        items.push_back(item);
    }
    if (d.Chance(0.1)) {
        // One fault on an exchange of the identification (hello, identity, version,
        // interface), where a garbled reply could make the device pass for another.
        items.push_back(std::string(d.Pick(kScriptedKinds)) + "@" + std::to_string(1 + d.Below(4)));
    }
    std::string joined;
    // Items are joined with ';' in the order drawn; with no items the result is empty, and DrawRun
    // then leaves out the faults field.
    for (const auto& item : items) joined += (joined.empty() ? "" : ";") + item;
    return joined;
}

}  // namespace

std::span<const PlanRow> PlanRows() { return kPlanRows; }

DrawnRun DrawRun(std::uint64_t run) {
    Draw d(run);
    DrawnRun drawn;
    drawn.run = run;
    // The row is drawn first and the key within it second, so each row gets about the same share
    // of runs however many keys it has.
    drawn.planRow = d.Below(kPlanRows.size());
    const PlanRow& row = kPlanRows[drawn.planRow];
    drawn.key = row.keys[d.Below(row.keys.size())];
    drawn.adapter = d.Pick(kAdapters);
    const std::uint64_t seed = d.Below(1'000'000'000);
    const std::string faults = Faults(d, row.exchanges);
    // Gives for example "device=16,adapter=serial,seed=42", with ",faults=..." appended only when
    // faults were drawn.
    drawn.setupText = "device=" + std::to_string(drawn.key) + ",adapter=" + drawn.adapter +
                      ",seed=" + std::to_string(seed);
    if (!faults.empty()) drawn.setupText += ",faults=" + faults;
    return drawn;
}

}  // namespace vt::campaign
