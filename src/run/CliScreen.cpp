/*
 * Implements the screen calls that do more than store a field: each progress change sends both
 * values to the reporter, message boxes are counted and their titles kept, and ShowIdle restores
 * the state the constructor starts with.
 */
#include "run/CliScreen.h"

#include "platform/Interrupt.h"

namespace vt::cli {

void CliScreen::SetProgressMax(double max) {
    progressMax_ = max;
    reporter_.Progress(progressValue_, progressMax_);
}

void CliScreen::SetProgressValue(double value) {
    progressValue_ = value;
    reporter_.Progress(progressValue_, progressMax_);
}

void CliScreen::ShowMessage(std::string_view text, std::string_view title) {
    ++messages_;
    lastTitle_ = title;
    reporter_.Message(title, text);
}

bool CliScreen::StopRequested() { return InterruptRequested(); }

void CliScreen::ShowIdle() {
    buttonVisible_ = {true, false, false, false};
    statusText_.clear();
    deviceName_.clear();
    progressMax_ = 0;
    progressValue_ = 0;
}

}  // namespace vt::cli
