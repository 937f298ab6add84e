/*
 * Shows a flash failure unless the user stopped the flash; ReportFlashFailure also sets
 * OperationResult to -1.
 */
#include "flash/FlashMessages.h"

namespace vt {

void ShowFlashFailure(Context& c, const FlashMessage& message) {
    if (!c.state.FlashInterrupted) c.screen.ShowMessage(message.text, message.title);
}

void ReportFlashFailure(Context& c, const FlashMessage& message) {
    ShowFlashFailure(c, message);
    c.state.OperationResult = -1;
}

}  // namespace vt
