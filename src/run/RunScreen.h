#pragma once
// The updater's screen for a run without a window: it keeps what the window would
// show, so that the run can tell which screen the core procedures left and which
// message box ended it, and passes message boxes and progress on to whoever watches
// the run (the command line's reporter, a station's adapter).

#include <array>
#include <string>

#include "core/Screen.h"

namespace vt::cli {

// Who watches a run: told of each message box and of the progress, and asked whether
// the user wants it stopped.
class RunWatcher {
public:
    virtual ~RunWatcher() = default;
    virtual void Message(std::string_view title, std::string_view text) = 0;
    virtual void Progress(double value, double max) = 0;
    // Called while a flash runs, between blocks.
    virtual void Tick() {}
    virtual bool StopRequested() = 0;
};

class RunScreen final : public Screen {
public:
    explicit RunScreen(RunWatcher& watcher) : watcher_(watcher) {}

    void SetStatusText(std::string_view text) override { statusText_ = text; }
    void SetDeviceName(std::string_view text) override { deviceName_ = text; }
    void ShowPicture(int) override {}
    void SetButtonVisible(int index, bool visible) override { buttonVisible_.at(index) = visible; }
    void SetButtonEnabled(int, bool) override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    void ShowMessage(std::string_view text, std::string_view title) override;
    void PumpEvents() override { watcher_.Tick(); }
    void Unload() override { unloaded_ = true; }
    bool StopRequested() override { return watcher_.StopRequested(); }

    // The idle screen, as before "Find Device" is pressed: no device, no message.
    void ShowIdle();

    const std::string& StatusText() const { return statusText_; }
    const std::string& DeviceName() const { return deviceName_; }
    // Identification ends on the ready screen only when it succeeded.
    bool ReadyShown() const { return buttonVisible_[kFlashDevice]; }
    // Identification unloaded the window after a USB failure.
    bool Unloaded() const { return unloaded_; }
    // How many message boxes have been shown so far.
    int MessageCount() const { return messages_; }
    // The title of the last message box shown; empty before the first.
    const std::string& LastMessageTitle() const { return lastTitle_; }
    // "Title: text" of the last message box since the idle screen; empty when none.
    const std::string& LastMessage() const { return lastMessage_; }

private:
    RunWatcher& watcher_;
    std::string statusText_;
    std::string deviceName_;
    std::array<bool, kButtonCount> buttonVisible_{true, false, false, false};
    double progressMax_ = 0;
    double progressValue_ = 0;
    bool unloaded_ = false;
    int messages_ = 0;
    std::string lastTitle_;
    std::string lastMessage_;
};

}  // namespace vt::cli
