/*
 * Carries out one flash run in this process. It builds the emulator from the set-up text and works
 * out, from the device's catalogue row, which image the device should end up holding. It then
 * drives OpenAdapter, CheckDevice and FlashDevice through a BoundedDriver and a recording screen,
 * stopping at the first step that does not succeed. Each outcome is then judged: a failure must
 * show one message, a reported success must leave the image in memory, and the adapter must be
 * closed afterwards. A bound crossed midway goes to the hang handler with the counters so far, and
 * RunFlash does not return.
 */
#include "FlashRun.h"

#include <optional>
#include <vector>

#include "run/NoAdapterMessage.h"
#include "emulator/EmulatorDriver.h"
#include "flash/FlashDevice.h"
#include "identify/Catalogue.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "images/ImageCodec.h"
#include "images/MemoryResourceStore.h"
#include "link/VDPModule.h"
#include "support/FlashedMemory.h"
#include "support/RecordingScreen.h"

namespace vt::campaign {
namespace {

// The image id from the device's catalogue row and its decoded bytes; with no matching row the id
// stays 0 and the bytes stay empty.
struct ExpectedImage {
    int imageId = 0;
    std::vector<std::uint8_t> bytes;  // empty when the store cannot give it whole
};

// What a flash of this device must leave in memory, from the device's own type byte.
ExpectedImage ExpectedFor(const emu::EmulatorDriver& emu, const ResourceStore& resources) {
    ExpectedImage expected;
    const auto row = FindCatalogueRow(CatalogueKeyOf(emu.Setup().device.typeCode));
    if (!row) return expected;
    expected.imageId = row->imageId;
    const auto stored = resources.FindImage(row->imageId);
    if (!stored) return expected;
    // The buffer is sized at two bytes a word, so a row of 512 words gives 1024 bytes. A decode
    // that yields any other count empties it, so every later check treats the image as
    // unavailable.
    expected.bytes.assign(2 * static_cast<std::size_t>(row->wordCount), 0);
    if (DecodeStoredImage(*stored, expected.bytes) != expected.bytes.size()) expected.bytes.clear();
    return expected;
}

// Formats each recorded box as "title: text", in the order shown, the form RunReport::messages
// holds.
std::vector<std::string> Shown(const test::RecordingScreen& screen) {
    std::vector<std::string> shown;
    for (const auto& m : screen.messages) shown.push_back(m.title + ": " + m.text);
    return shown;
}

// Why a reported success is false: the wrong image, or where the memory differs.
std::string DescribeMismatch(int flashedImageId, const ExpectedImage& expected, const std::vector<std::uint8_t>& memory,
                             const std::vector<std::uint8_t>& before) {
    // Checked first, because without decoded bytes no byte comparison can be made.
    if (expected.bytes.empty()) return "no decoded image to compare with for image " + std::to_string(expected.imageId);
    if (flashedImageId != expected.imageId) {
        return "flashed image " + std::to_string(flashedImageId) + " on a device whose image is " +
               std::to_string(expected.imageId);
    }
    if (memory.size() != expected.bytes.size()) {
        return "device memory of " + std::to_string(memory.size()) + " bytes for an image of " +
               std::to_string(expected.bytes.size());
    }
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        // Where the flash plan writes byte i, the image's byte is wanted; elsewhere the byte must
        // equal the snapshot taken before the run.
        const std::uint8_t want = test::PlanWrites(expected.imageId, i) ? expected.bytes[i] : before[i];
        // The post-increment tests the count before adding to it, so first keeps only the index of
        // the earliest differing byte.
        if (memory[i] != want && wrong++ == 0) first = i;
    }
    return std::to_string(wrong) + " bytes differ from what the device should hold, the first at byte " +
           std::to_string(first);
}

// A failure shows exactly one message box.
void CheckFailureMessages(RunReport& r) {
    // Exactly one message sets nothing; none and two or more each set their own anomaly text.
    if (r.messages.empty()) r.anomaly = "failure without a message";
    if (r.messages.size() > 1) r.anomaly = "failure with several messages";
}

}  // namespace

// Built once, on the first call, as a function-local static holding a copy of every built-in image
// and picture. When the built-in store lacks ids 301 and 302, each is given image 300's stored
// bytes.
const ResourceStore& CampaignResources() {
    static const MemoryResourceStore store = [] {
        MemoryResourceStore s;
        const ResourceStore& builtIn = BuiltInResources();
        for (const int id : builtIn.ImageIds()) {
            const auto bytes = *builtIn.FindImage(id);
            s.SetImage(id, {bytes.begin(), bytes.end()});
        }
        for (const int id : builtIn.PictureIds()) {
            const auto bytes = *builtIn.FindPicture(id);
            s.SetPicture(id, {bytes.begin(), bytes.end()});
        }
        for (const int standIn : {301, 302}) {
            if (builtIn.FindImage(standIn)) continue;
            const auto bytes = *builtIn.FindImage(300);
            s.SetImage(standIn, {bytes.begin(), bytes.end()});
        }
        return s;
    }();
    return store;
}

RunReport RunFlash(std::string_view setupText, const ResourceStore& resources, const RunBounds& bounds,
                   const HangHandler& onHang) {
    RunReport r;
    // Starts as Failure, so the early return below and every failing step report a failure unless
    // a later branch sets another verdict.
    r.verdict = Verdict::Failure;
    std::string error;
    auto emu = emu::CreateEmulator(setupText, EmulatorSpeed::Instant, error);
    if (!emu) {
        r.anomaly = "the emulator refused the set-up: " + error;
        return r;
    }
    const ExpectedImage expected = ExpectedFor(*emu, resources);
    // Memory before any step, used to check that bytes the plan does not write are left unchanged.
    const std::vector<std::uint8_t> before = emu->Memory();

    const BoundedDriver* bounded = nullptr;  // set below; the hang can only come later
    auto hang = [&](const std::string& why) {
        // Copies the report as built so far, so a hang carries the stage reached, with the
        // counters read at the moment of the hang.
        RunReport h = r;
        h.verdict = Verdict::Hang;
        h.detail = why;
        h.exchanges = emu->ExchangeCount();
        h.virtualSeconds = std::chrono::duration<double>(emu->VirtualTime()).count();
        h.driverCalls = bounded->Calls();
        onHang(h);
    };
    // The clock handed to the driver is the emulator's virtual time, read through emu at each
    // call.
    BoundedDriver driver(*emu, [&emu] { return emu->VirtualTime(); }, bounds, hang);
    bounded = &driver;
    test::RecordingScreen screen;
    Context c(driver, screen, resources);

    OpenAdapter(c);
    if (c.state.LinkStatus != FT_OK) {
        r.stage = Stage::Open;
        r.messages = Shown(screen);  // the core shows nothing here; the front end does
        // Adds the front ends' no-adapter box, so the open failure is judged like any other
        // failure that shows one message.
        r.messages.push_back(std::string(cli::kNoAdapterTitle) + ": " + std::string(cli::kNoAdapterText));
        CheckFailureMessages(r);
    } else {
        r.stage = Stage::Identify;
        // Cleared before each step, so a nonzero value afterwards comes from that step alone.
        c.state.OperationResult = 0;
        CheckDevice(c);
        // The ready screen, as the front ends see it: not after a USB failure (the
        // window is gone), a reported failure, or the CPU refusal.
        const bool ready = !screen.unloaded && c.state.OperationResult == 0 && screen.buttonVisible[kFlashDevice];
        if (!ready) {
            r.messages = Shown(screen);
            CheckFailureMessages(r);
        } else {
            r.stage = Stage::Flash;
            c.state.OperationResult = 0;
            FlashDevice(c);
            r.messages = Shown(screen);
            if (c.state.OperationResult != 0) {
                CheckFailureMessages(r);
            } else {
                if (!r.messages.empty()) r.anomaly = "success with a message";
                // Success needs all three: a decoded image, the flashed image id equal to the
                // catalogue row's, and memory matching the image where the plan writes and the
                // earlier bytes elsewhere. Anything else is a FalseSuccess with a detail from
                // DescribeMismatch.
                const bool holds = !expected.bytes.empty() && c.state.FirmwareImageId == expected.imageId &&
                                   test::HoldsImage(emu->Memory(), before, expected.bytes, expected.imageId);
                r.verdict = holds ? Verdict::Success : Verdict::FalseSuccess;
                if (!holds) r.detail = DescribeMismatch(c.state.FirmwareImageId, expected, emu->Memory(), before);
            }
        }
    }
    // Runs after every path, failures included, so an adapter still open afterwards can be
    // detected.
    CloseAdapter(c);
    const auto& failing = emu->Setup().faults.failingCalls;
    // Not flagged when the set-up makes FT_Close fail, since the adapter then cannot close, nor
    // when another anomaly is already set, which is kept.
    if (emu->IsOpen() && failing.find("FT_Close") == failing.end() && r.anomaly.empty()) {
        r.anomaly = "adapter left open";
    }
    // Counters are read after closing, so they include the close.
    r.exchanges = emu->ExchangeCount();
    r.virtualSeconds = std::chrono::duration<double>(emu->VirtualTime()).count();
    r.driverCalls = driver.Calls();
    return r;
}

}  // namespace vt::campaign
