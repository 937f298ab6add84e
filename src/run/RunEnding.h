#pragma once
// What a run means, decided once for every front end that runs the core on an
// adapter (the device commands, the station): how identification and a flash ended,
// what the device holds afterwards and the exit status that follows from it, and
// the details a run log keeps of it.

#include <optional>

#include "core/Context.h"
#include "platform/Interrupt.h"
#include "run/ImageFileOption.h"
#include "run/Outcome.h"
#include "run/Reporter.h"
#include "run/RunRecord.h"
#include "run/RunScreen.h"

namespace vt::cli {

// The core fails without a message in one case only: an image it cannot decode.
Outcome UndecodableImage(const SharedState& s);

// How identification ended, read off the screen it left (`messagesBefore`: the
// screen's message count before it began). nullopt when it reached the ready screen
// with an image to offer; `needsCarriedImage`: the run offers the carried image (read
// and a run given a file do not).
std::optional<Outcome> IdentificationEnding(const SharedState& s, const RunScreen& screen, int messagesBefore,
                                            bool needsCarriedImage);

// How FlashDevice ended. A stop after writing began has left the device partly
// written: a message box says so and the outcome has `stop`'s exit status; a stop
// before it, the stop's own outcome (Stopped).
Outcome FlashEnding(const SharedState& s, RunScreen& screen, int messagesBefore, const platform::StopRequest& stop);

// What the device holds after a run: written when the flash completed; partly written
// when a flash sent a write and did not complete, whatever the message said.
DeviceState DeviceStateAfter(bool flashing, bool flashCompleted, const SharedState& s);
// A failure once writing began ends with exit 4, whatever said it.
int ExitStatusFor(DeviceState state, int status);

// The run log's details: what was offered, onto what, through which adapter.
// `identified`: the state of a device that was identified, or null; `image`: the
// --image file, or null; `offers`: the run offered an image (a read offers none).
RunDetails DetailsOfRun(const std::optional<AdapterIdentity>& adapter, const SharedState* identified,
                        const ImageFile* image, bool offers);

}  // namespace vt::cli
