/*
 * Decides what a run's identification and flash meant from what they left behind: the shared
 * state's result and flags, and the RunScreen's message count, ready screen and unloading.
 * DeviceStateAfter and ExitStatusFor turn a failure after writing began into the partly-written
 * exit status. DetailsOfRun gathers what the run log keeps.
 */
#include "run/RunEnding.h"

#include "images/BuiltInResources.h"
#include "platform/HostName.h"
#include "platform/Sha256.h"

namespace vt::cli {

Outcome UndecodableImage(const SharedState& s) {
    return {kExitFailure, "the firmware image " + std::to_string(s.FirmwareImageId) + " for " + s.DeviceDisplayName +
                              " could not be decoded; the updater does not carry it",
            Hint::NoCarriedImage};
}

std::optional<Outcome> IdentificationEnding(const SharedState& s, const RunScreen& screen, int messagesBefore,
                                            bool needsCarriedImage) {
    // Checked first: after a USB failure the screen is gone, so its message count and ready screen
    // say nothing.
    if (screen.Unloaded()) return Outcome{kExitFailure, "", Hint::LostLink};  // USB failure: the window would be gone
    // The text stays empty because the message box already said what went wrong.
    if (screen.MessageCount() != messagesBefore) {
        return Outcome{kExitFailure, "", HintForMessage(screen.LastMessageTitle())};
    }
    // The CPU refusal leaves the result at 0 but never reaches the ready screen.
    if (!screen.ReadyShown()) return Outcome{kExitFailure, "", Hint::NotFlashable};
    // Past the ready screen, a non-zero result matters only when the carried image is to be
    // offered.
    if (s.OperationResult != 0 && needsCarriedImage) return UndecodableImage(s);
    return std::nullopt;
}

Outcome FlashEnding(const SharedState& s, RunScreen& screen, int messagesBefore, const platform::StopRequest& stop) {
    if (s.FlashInterrupted) {
        // No write was sent, so the device is as it was and the plain stop outcome stands.
        if (!s.DeviceWriteBegun) return Stopped(stop);
        screen.ShowMessage("The flash was stopped part-way and the device is partly written! "
                           "Identify and flash it again before use.",
                           "Flash Interrupted");
        return {stop.exitStatus, "", Hint::PartlyWritten};
    }
    if (s.OperationResult != 0) {
        // A failed result with no new box is the core's one silent failure: an image it cannot
        // decode.
        if (screen.MessageCount() == messagesBefore) return UndecodableImage(s);
        return {kExitFailure, "", s.DeviceWriteBegun ? Hint::PartlyWritten : Hint::SilentDevice};
    }
    return {kExitSuccess, "Flash Complete!"};
}

DeviceState DeviceStateAfter(bool flashing, bool flashCompleted, const SharedState& s) {
    if (flashCompleted) return DeviceState::Written;
    if (flashing && s.DeviceWriteBegun) return DeviceState::Partial;
    return DeviceState::Unchanged;
}

int ExitStatusFor(DeviceState state, int status) {
    // Only a plain failure becomes kExitPartlyWritten; a stop's own exit status passes through
    // unchanged, even on a partly written device.
    return state == DeviceState::Partial && status == kExitFailure ? kExitPartlyWritten : status;
}

RunDetails DetailsOfRun(const std::optional<AdapterIdentity>& adapter, const SharedState* identified,
                        const ImageFile* image, bool offers) {
    RunDetails details;
    details.host = platform::HostName();
    if (image) {
        details.imageFile = image->path;
        details.imageSha256 = image->sha256;
    }
    if (identified != nullptr) {
        details.installedVersion = identified->InstalledVersion;
        if (offers) details.offeredVersion = identified->ImageVersion;
        if (offers && !image) {
            details.imageId = identified->FirmwareImageId;
            // For the carried image the hash is of the stored bytes; if nothing is stored under
            // the id, imageSha256 stays empty.
            if (const auto stored = BuiltInResources().FindImage(identified->FirmwareImageId)) {
                details.imageSha256 = platform::Sha256Hex(*stored);
            }
        }
    }
    if (adapter) {
        details.adapterKind = adapter->kind;
        details.adapterDescription = adapter->description;
        details.backend = adapter->backend;
        details.emulated = adapter->emulated;
    }
    return details;
}

}  // namespace vt::cli
