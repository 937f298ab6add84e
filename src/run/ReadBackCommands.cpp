/*
 * Runs read and verify on the identified device. ReadSpans reads the given spans with progress and
 * turns a failed or stopped read into an outcome. ReadToFile then commits the whole memory to the
 * output file. VerifyImage compares the spans a flash would write with the image, reports the
 * differences through the Reporter and sums them up in the result line.
 */
#include "run/ReadBackCommands.h"

#include <cstdio>

#include "platform/Interrupt.h"
#include "flash/ReadBack.h"
#include "images/ImageLayout.h"

namespace vt::cli {
namespace {

// With 11 differing runs, 8 are listed, followed by " and 3 more".
constexpr std::size_t kRangesShown = 8;

// Padded to at least four hex digits: 164 gives 0x00a4, and 70000 gives 0x11170.
std::string Hex(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04zx", value);
    return text;
}

// The read itself, with its progress; an outcome only when it did not complete.
// `command` names it in a note ("read", "verify").
std::optional<Outcome> ReadSpans(Context& c, RunScreen& screen, Reporter& reporter, std::string_view command,
                                 std::string_view activity, const std::vector<MemorySpan>& spans) {
    // The count taken before the read shows afterwards whether the read raised a message box of
    // its own.
    const int messagesBefore = screen.MessageCount();
    reporter.Activity(activity);
    // Cleared first, so a non-zero value afterwards can only come from this read.
    c.state.OperationResult = 0;
    ReadDeviceMemory(c, spans);
    reporter.FlashEnded(c.state.OperationResult == 0);
    // Checked before the result, since an interrupted read is a stop, not a failure that needs
    // advice.
    if (c.state.FlashInterrupted) return Stopped();
    if (c.state.OperationResult == 0) {
        // As with a flash: a stop the read never saw came after its last block.
        if (platform::InterruptRequested()) {
            reporter.Note(platform::FirstInterrupt().name + " came too late to stop the " + std::string(command) +
                          ": every block was already read");
        }
        return std::nullopt;
    }
    // A new box names the trouble by its title; a failure that raised no box is taken as the USB
    // link going away.
    const Hint hint = screen.MessageCount() > messagesBefore ? HintForMessage(screen.LastMessageTitle()) : Hint::LostLink;
    return Outcome{kExitFailure, "", hint};
}

// "byte 0x00a4 (word 0x0052)" on word-addressed devices, "byte 0x0c10" on the others.
std::string AddressText(std::size_t byte, bool wordAddressed) {
    std::string text = "byte " + Hex(byte);
    if (wordAddressed) text += " (word " + Hex(byte / 2) + ")";
    return text;
}

// A one-byte run shows as a single address: {0x10,0x10} gives 0x0010, while {0x10,0x1f} gives
// 0x0010-0x001f.
std::string RangesText(const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    std::string text;
    for (std::size_t i = 0; i < ranges.size() && i < kRangesShown; ++i) {
        if (!text.empty()) text += ", ";
        const auto [first, last] = ranges[i];
        text += first == last ? Hex(first) : Hex(first) + "-" + Hex(last);
    }
    if (ranges.size() > kRangesShown) text += " and " + std::to_string(ranges.size() - kRangesShown) + " more";
    return text;
}

}  // namespace

Outcome ReadToFile(Context& c, RunScreen& screen, Reporter& reporter, OutputFile& file) {
    // Commit comes only after every span was read, so a failed or stopped read leaves no file.
    if (auto failed = ReadSpans(c, screen, reporter, "read", "Reading", WholeMemory(c.state))) return *failed;
    std::string error;
    if (!file.Commit(c.state.DeviceMemory, error)) {
        return {kExitFailure, error, Hint::OutputFile};
    }
    return {kExitSuccess, "Read " + std::to_string(c.state.DeviceMemory.size()) + " bytes of " +
                              c.state.DeviceDisplayName + " into " + file.Shown()};
}

Outcome VerifyImage(Context& c, RunScreen& screen, Reporter& reporter, const std::string& imageText) {
    // These are the spans a flash of ImageBuffer would write, so bytes a flash leaves alone never
    // count as differences.
    const auto spans = PlanWrittenSpans(c.state);
    if (auto failed = ReadSpans(c, screen, reporter, "verify", "Verifying", spans)) return *failed;
    const MemoryComparison comparison = CompareWithImage(c.state, spans);
    VerifyReport report;
    report.imageText = imageText;
    report.differingBytes = comparison.differingBytes;
    // Comparison runs end one past their last byte, and the report keeps the last byte itself: a
    // run {0x20, 0x24} becomes [0x20, 0x23].
    for (const auto& run : comparison.differingRuns) report.ranges.emplace_back(run.first, run.end - 1);
    // With no differences firstAddress stays 0; only the failure text reads it.
    if (!report.ranges.empty()) report.firstAddress = report.ranges.front().first;
    reporter.Verified(report);
    const std::string& name = c.state.DeviceDisplayName;
    if (comparison.Matches()) return {kExitSuccess, name + " matches " + imageText};
    const bool wordAddressed = c.state.DeviceCpuCode <= layout::kLastWordAddressedCpu;
    return {kExitFailure,
            name + " does not match " + imageText + ": first difference at " +
                AddressText(report.firstAddress, wordAddressed) + ", " +
                std::to_string(report.differingBytes) + (report.differingBytes == 1 ? " byte differs" : " bytes differ") +
                ", in " + RangesText(report.ranges),
            Hint::NotMatching};
}

}  // namespace vt::cli
