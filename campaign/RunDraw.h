#pragma once
// What one campaign run flashes and which faults it meets, drawn from its run number
// alone: the same number gives the same emulator set-up text on every machine.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::campaign {

// A row of the campaign's plan table: devices that share a flash plan (the default
// word plan is split by family), and about how many exchanges a clean identification
// and flash of them take, so that scripted faults land anywhere in the run.
struct PlanRow {
    std::string_view name;
    std::vector<int> keys;
    std::uint32_t exchanges;
};

std::span<const PlanRow> PlanRows();

struct DrawnRun {
    std::uint64_t run = 0;
    std::size_t planRow = 0;
    int key = 0;
    std::string adapter;
    std::string setupText;  // the emulator's text form; replays the run on its own
};

DrawnRun DrawRun(std::uint64_t run);

}  // namespace vt::campaign
