#pragma once
// What the core shows to the user, and the only way it does. The window, the
// command line and the tests each implement it.

#include <cstdint>
#include <string_view>

namespace vt {

// Indexes of the button array.
enum ButtonIndex : int { kFindDevice = 0, kFlashDevice = 1, kAbortFlash = 2, kOk = 3 };
constexpr int kButtonCount = 4;

class Screen {
public:
    virtual ~Screen() = default;

    virtual void SetStatusText(std::string_view text) = 0;
    virtual void SetDeviceName(std::string_view text) = 0;
    // Shows the bitmap picture `id`; the core only passes ids the store holds.
    virtual void ShowPicture(int id) = 0;
    virtual void SetButtonVisible(int index, bool visible) = 0;
    virtual void SetButtonEnabled(int index, bool enabled) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgressMax(double max) = 0;
    virtual void SetProgressValue(double value) = 0;
    // Modal box with one OK button and no icon; returns when it is dismissed.
    virtual void ShowMessage(std::string_view text, std::string_view title) = 0;
    // Lets pending window events through (repaint, progress). Only the block engines call it.
    virtual void PumpEvents() = 0;
    // Closes the window from code; the front end runs its unload (which closes the adapter).
    virtual void Unload() = 0;
    // Asked after each event pump: true when the user asked a running flash to stop
    // (Ctrl-C on the command line). The exchange under way has already finished.
    virtual bool StopRequested() { return false; }
};

}  // namespace vt
