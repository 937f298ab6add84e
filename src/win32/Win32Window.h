#pragma once
// The updater's window drawn with the Win32 API: a view of the toolkit-free form. It
// lays out the controls, draws what the form tells it, shows its boxes and passes
// clicks and close requests back; every decision is the form's.
//
// The layout is the form's table in twips, 1440 to an inch: 15 to a pixel at 96 dpi,
// and as many more as the monitor's dpi asks for (the program is per-monitor dpi
// aware, so Windows does not stretch its pixels).

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "core/ResourceStore.h"
#include "form/Form.h"
#include "win32/ConsoleEndRequests.h"

namespace vt::win32 {

class Win32Window final : public form::FormView {
public:
    // Creates the window hidden; Form_Load runs before it is shown. `adapterSerial`
    // chooses the adapter by its USB serial number (form::Form).
    Win32Window(AdapterDriver& driver, const ResourceStore& resources, form::InstanceGuard& instance,
                std::string executableName, std::string adapterSerial = {});
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // False when the window is never to be shown (the form has shown why, in a
    // start-up box: StartupBox.h).
    bool Form_Load();
    // Shows the window centred on the monitor that holds the mouse pointer; from then
    // on the console's Ctrl-C, Ctrl-Break and closing ask it to close, as its close
    // box does.
    void Show();
    // Runs the message loop until the form ends the program.
    void Run();

    form::Form& Form() { return form_; }
    HWND Handle() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    bool Ended() const { return ended_; }

    // Control ids, for the window's own messages and for its tests.
    static constexpr int kButtonId = 1000;  // + the button's index
    static constexpr int kPictureId = 1010;
    static constexpr int kDeviceNameId = 1011;
    static constexpr int kStatusTextId = 1012;
    static constexpr int kProgressBarId = 1013;

    // FormView
    void SetCaption(std::string_view text) override;
    void SetStatusText(std::string_view text) override;
    void SetDeviceName(std::string_view text) override;
    void ShowPicture(int id) override;
    void SetButtonVisible(int index, bool visible) override;
    void SetButtonEnabled(int index, bool enabled) override;
    void SetProgressVisible(bool visible) override;
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    void ShowBox(const form::Box& box) override;
    void PumpEvents() override;
    void HideWindow() override;
    void EndProgram() override;
    void WriteNote(std::string_view line) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    void LayOut();
    void SizeClientArea(int width, int height);
    void ChooseFont();
    void DrawPicture(const DRAWITEMSTRUCT& item) const;
    int Pixels(int twips) const;

    const ResourceStore& resources_;
    form::Form form_;
    HWND window_ = nullptr;
    HWND toolTip_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    std::optional<Bytes> picture_;
    bool loading_ = false;  // inside Form_Load: a box shown now is a start-up box
    bool shown_ = false;
    bool ended_ = false;
    std::optional<ConsoleEndRequests> consoleRequests_;
};

// Writes a line where the person who started the program can read it: the console
// or file the program's standard error goes to. A program started from the desktop
// has neither, and then the line is lost, as any other program's would be.
void WriteToStandardStream(DWORD which, std::string_view text);

}  // namespace vt::win32
