#pragma once
// The updater's screen on the command line. It keeps what the window would show,
// so that the front end can tell which screen the core procedures left, and passes
// message boxes and progress on to the reporter.

#include <array>
#include <string>

#include "run/Reporter.h"
#include "core/Screen.h"

namespace vt::cli {

class CliScreen final : public Screen {
public:
    explicit CliScreen(Reporter& reporter) : reporter_(reporter) {}

    void SetStatusText(std::string_view text) override { statusText_ = text; }
    void SetDeviceName(std::string_view text) override { deviceName_ = text; }
    void ShowPicture(int) override {}
    void SetButtonVisible(int index, bool visible) override { buttonVisible_.at(index) = visible; }
    void SetButtonEnabled(int, bool) override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    void ShowMessage(std::string_view text, std::string_view title) override;
    void PumpEvents() override { reporter_.Tick(); }
    void Unload() override { unloaded_ = true; }
    bool StopRequested() override;

    // The idle screen, as before "Find Device" is pressed.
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

private:
    Reporter& reporter_;
    std::string statusText_;
    std::string deviceName_;
    std::array<bool, kButtonCount> buttonVisible_{true, false, false, false};
    double progressMax_ = 0;
    double progressValue_ = 0;
    bool unloaded_ = false;
    int messages_ = 0;
    std::string lastTitle_;
};

}  // namespace vt::cli
