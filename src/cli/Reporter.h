#pragma once
// What the command line tells its user about an identification or a flash: as
// text for people, or as one JSON object per line for programs.

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::cli {

struct IdentifiedDevice {
    std::string displayName;
    std::string statusLine;  // the version line, as the window would show it
    std::uint8_t typeCode = 0;
    std::uint8_t cpuCode = 0;
    int installedVersion = 0;  // version bytes, 0 to 255
    int offeredVersion = 0;
    int imageId = 0;
};

class Reporter {
public:
    virtual ~Reporter() = default;

    virtual void Identified(const IdentifiedDevice& device) = 0;
    // The progress of a flash; the reporter decides how often it is shown.
    virtual void Progress(double value, double max) = 0;
    // Called while a flash runs, between blocks: time-based redraws happen here.
    virtual void Tick() = 0;
    // The flash ended; `complete` when every block was written and verified.
    virtual void FlashEnded(bool complete) = 0;
    // A message box of the updater: "<title>: <text>" on stderr.
    virtual void Message(std::string_view title, std::string_view text) = 0;
    // A line of the command line's own that changes no outcome (a stop request that
    // came after the last block was verified): "vantorelle-cli: <text>" on stderr.
    virtual void Note(std::string_view text) = 0;
    // The command's own outcome. `text` is shown on success ("Flash Complete!") and
    // is the error line otherwise; empty when there is nothing to add.
    virtual void Result(int exitStatus, std::string_view text) = 0;
};

}  // namespace vt::cli
