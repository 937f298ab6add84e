#pragma once
// What a view of the updater's window does for the form: it draws what it is told and
// passes the user's clicks and close requests back. A view holds no decisions; the
// form (Form.h) decides every screen, text and box. All text is UTF-8.

#include <string>
#include <string_view>

namespace vt::form {

enum class BoxIcon {
    None,  // every box of the updater but one
    Stop,  // the refusal of a second copy: stop icon, on top of other windows
};

// A modal message box with one OK button.
struct Box {
    std::string text;
    std::string title;
    BoxIcon icon = BoxIcon::None;
};

class FormView {
public:
    virtual ~FormView() = default;

    virtual void SetCaption(std::string_view text) = 0;
    virtual void SetStatusText(std::string_view text) = 0;
    virtual void SetDeviceName(std::string_view text) = 0;
    // Shows the bitmap picture `id` of the resource store in Picture1.
    virtual void ShowPicture(int id) = 0;
    // `index` is a button of the array: kFindDevice, kFlashDevice, kAbortFlash, kOk.
    virtual void SetButtonVisible(int index, bool visible) = 0;
    virtual void SetButtonEnabled(int index, bool enabled) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgressMax(double max) = 0;
    virtual void SetProgressValue(double value) = 0;
    // Shows `box` and returns when the user has dismissed it (OK or its close box).
    // The box belongs to the window while the window is shown.
    virtual void ShowBox(const Box& box) = 0;
    // Lets pending events through: repaints, the progress bar, close requests. Called
    // once per block while a flash runs; a close request that arrives here is passed
    // to Form::RequestClose as any other.
    virtual void PumpEvents() = 0;
    // The window is unloaded: take it off the screen for good.
    virtual void HideWindow() = 0;
    // The program is to end now that its window is gone. Called once, when the
    // form's handler that unloaded the window has finished (after any box that follows).
    virtual void EndProgram() = 0;
    // One line for the person who started the program, never a box (stderr on Linux).
    virtual void WriteNote(std::string_view line) = 0;
};

}  // namespace vt::form
