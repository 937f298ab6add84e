#pragma once
// What a run tells its user about an identification or a flash; the command line
// says it as text for people, or as one JSON object per line for programs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/RunRecord.h"

namespace vt::cli {

// The adapter a command opened, as the user can find it again (`list`, --adapter).
struct AdapterIdentity {
    std::string kind;         // "device programmer", "telemetry station", "serial link"
    std::string description;  // USB product string
    std::string serial;       // empty when the backend cannot tell
    std::string backend;      // the driver backend's name
    bool emulated = false;
};

struct IdentifiedDevice {
    std::string displayName;
    std::string statusLine;  // the version line, as the window would show it
    std::uint8_t typeCode = 0;
    std::uint8_t cpuCode = 0;
    int installedVersion = 0;  // version bytes, 0 to 255
    int offeredVersion = 0;
    int imageId = 0;
    std::string imageFile;   // the --image file offered instead of the carried image
    bool familyChecked = true;  // false: --force took the file without checking it belongs to the device
    bool downgrade = false;    // the offered version is older than the installed one
    bool sameVersion = false;  // ... or the same
    AdapterIdentity adapter;
};

// How a device's memory compared with an image (verify).
struct VerifyReport {
    std::string imageText;  // "image 100 v2.4" or "FILE v2.4"
    std::size_t differingBytes = 0;
    std::size_t firstAddress = 0;  // byte offset in memory of the first difference
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // differing runs, [first, last] bytes
};

class Reporter {
public:
    virtual ~Reporter() = default;

    virtual void Identified(const IdentifiedDevice& device) = 0;
    // The operation whose progress follows ("Flashing", "Reading", "Verifying").
    virtual void Activity(std::string_view name) { static_cast<void>(name); }
    // The progress of a flash; the reporter decides how often it is shown.
    virtual void Progress(double value, double max) = 0;
    // Called while a flash runs, between blocks: time-based redraws happen here.
    virtual void Tick() = 0;
    // The flash ended; `complete` when every block was written and verified.
    virtual void FlashEnded(bool complete) = 0;
    // A message box of the updater: "<title>: <text>" on stderr. The last one is
    // kept: the result of a run that a box ended carries it as its text.
    void Message(std::string_view title, std::string_view text) {
        lastMessage_ = MessageLine(title, text);
        ShowMessage(title, text);
    }
    const std::string& LastMessage() const { return lastMessage_; }
    // The outcome of verify, before its result.
    virtual void Verified(const VerifyReport& report) { static_cast<void>(report); }
    // After a failure: one line saying what to try next.
    virtual void Hint(std::string_view text) = 0;
    // A line of the command line's own that changes no outcome (a stop request that
    // came after the last block was verified): "vantorelle-cli: <text>" on stderr.
    virtual void Note(std::string_view text) = 0;
    // The command's own outcome, last. `text` is shown on success ("Flash Complete!")
    // and is the error line otherwise; empty when there is nothing to add (a message
    // box said it). An empty `operation` stands for the reporter's own command.
    virtual void Result(const RunResult& result) = 0;
    // The outcome of a command that leaves no device state and knows no device.
    void Result(int exitStatus, std::string_view text) {
        RunResult result;
        result.exitStatus = exitStatus;
        result.text = text;
        Result(result);
    }

protected:
    virtual void ShowMessage(std::string_view title, std::string_view text) = 0;

private:
    std::string lastMessage_;
};

}  // namespace vt::cli
