#pragma once
// The flash procedures' failure messages, and the one way they are shown.

#include <string_view>

#include "core/Context.h"

namespace vt {

struct FlashMessage {
    std::string_view text;
    std::string_view title;
};

inline constexpr FlashMessage kCheckConnection{"Check VDP/Telemetry Station for proper connection.",
                                               "Communication Failure!"};
inline constexpr FlashMessage kCannotBeFlashed{"This device can not be flashed!", "Write Failure!"};
inline constexpr FlashMessage kLoaderWriteError{
    "Device write error!  Device can not be flashed - data is corrupted!", "Write Failure!"};
inline constexpr FlashMessage kCorruptionPossible{"Device communication error - Corruption possible!",
                                                  "Write Failure!"};
inline constexpr FlashMessage kDataCorrupted{"Device write error!  Data is corrupted!", "Write Failure!"};
inline constexpr FlashMessage kUpdateLinkLost{"Device communication error - Corruption possible!",
                                              "Update Failure!"};
inline constexpr FlashMessage kVerifyError{"Device verify error!  Data is corrupted!", "Read Failure!"};
inline constexpr FlashMessage kReadError{"Error reading device!", "Read Error"};

// Shows `message`; after a stop the user asked for it shows nothing, since the front
// end reports the interruption itself.
inline void ShowFlashFailure(Context& c, const FlashMessage& message) {
    if (!c.state.FlashInterrupted) c.screen.ShowMessage(message.text, message.title);
}
// Shows `message` as above and sets OperationResult to -1.
inline void ReportFlashFailure(Context& c, const FlashMessage& message) {
    ShowFlashFailure(c, message);
    c.state.OperationResult = -1;
}

}  // namespace vt
