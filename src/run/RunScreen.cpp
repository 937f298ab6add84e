/*
 * Keeps what the core procedures put on screen and passes progress and message boxes on to the
 * watcher. Each progress setter sends the current value and maximum together. ShowIdle clears
 * everything but the message count and the last title.
 */
#include "run/RunScreen.h"

#include "run/RunRecord.h"

namespace vt::cli {

void RunScreen::SetProgressMax(double max) {
    progressMax_ = max;
    watcher_.Progress(progressValue_, progressMax_);
}

void RunScreen::SetProgressValue(double value) {
    progressValue_ = value;
    watcher_.Progress(progressValue_, progressMax_);
}

void RunScreen::ShowMessage(std::string_view text, std::string_view title) {
    ++messages_;
    lastTitle_ = title;
    lastMessage_ = MessageLine(title, text);
    watcher_.Message(title, text);
}

void RunScreen::ShowIdle() {
    buttonVisible_ = {true, false, false, false};
    statusText_.clear();
    deviceName_.clear();
    lastMessage_.clear();
    unloaded_ = false;
    progressMax_ = 0;
    progressValue_ = 0;
}

}  // namespace vt::cli
