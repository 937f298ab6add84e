// Walks the Win32 window through its five screens on the emulated device at real-time
// link speed and saves a picture of the whole screen at each, and of the three start-up
// boxes, for the documentation. Run it under Wine on an X display with a window
// manager, so that title bars and box frames show (scripts/windows does); it is not
// part of the test run.
//   win32_screenshot_tour OUTPUT_FOLDER

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "OwnMessageBox.h"
#include "ScreenGrab.h"
#include "drivers/DriverChoice.h"
#include "images/BuiltInResources.h"
#include "win32/NamedMutexGuard.h"
#include "win32/StartupBox.h"
#include "win32/Utf16.h"
#include "win32/Win32Window.h"
#include "window/CountingDriver.h"

namespace {

using vt::win32::Win32Window;

std::string output;

// Lets the window repaint and the display take the new pixels before a grab.
void Settle(Win32Window* window) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 500) {
        if (window != nullptr) window->PumpEvents();
        Sleep(10);
    }
}

void Save(const char* name, Win32Window* window) {
    Settle(window);
    const std::string path = output + "/" + name + ".png";
    const bool saved = vt::test::WritePng(path, vt::test::GrabScreen(vt::test::WholeScreen()));
    std::printf("%s %s\n", saved ? "saved" : "FAILED", path.c_str());
    if (window != nullptr) {
        wchar_t status[256];
        GetWindowTextW(window->Control(Win32Window::kStatusTextId), status, 256);
        std::printf("  status line: %s\n", vt::win32::Utf8(status).c_str());
    }
    std::fflush(stdout);
}

// How far the window's frame sits from the centre of the work area.
void ReportPlacement(const Win32Window& window) {
    RECT frame{};
    GetWindowRect(window.Handle(), &frame);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("window %ldx%ld at (%ld, %ld), its centre off the work area's by (%ld, %ld)\n", frame.right - frame.left,
                frame.bottom - frame.top, frame.left, frame.top,
                (frame.left + frame.right) / 2 - (work.left + work.right) / 2,
                (frame.top + frame.bottom) / 2 - (work.top + work.bottom) / 2);
}

// The emulator as the window sees an adapter, so that the pictures show the screens
// as users of real hardware see them, without the emulated session's mark.
class AsOnAnAdapter : public vt::test::CountingDriver {
public:
    using CountingDriver::CountingDriver;
    vt::DriverCapabilities Capabilities() const override {
        auto capabilities = CountingDriver::Capabilities();
        capabilities.emulated = false;
        return capabilities;
    }
};

std::unique_ptr<vt::test::CountingDriver> Emulated(const char* spec) {
    std::string error;
    auto driver = vt::CreateDriver(vt::DriverChoice{"emulator", spec, vt::EmulatorSpeed::RealTime}, error);
    if (!driver) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return std::make_unique<AsOnAnAdapter>(std::move(driver));
}

// Saves the message box this process shows next, then presses its OK button: the
// box's modal loop holds the main thread meanwhile.
class BoxGrabber {
public:
    explicit BoxGrabber(const char* name)
        : thread_([this, name] {
              HWND box = nullptr;
              for (int i = 0; i < 500 && box == nullptr && !stop_; ++i) {
                  Sleep(20);
                  box = vt::test::FindOwnMessageBox();
              }
              if (box == nullptr) {
                  std::printf("FAILED no box for %s\n", name);
                  return;
              }
              Save(name, nullptr);
              PostMessageW(box, WM_COMMAND, IDOK, 0);
          }) {}
    ~BoxGrabber() {
        stop_ = true;
        thread_.join();
    }

private:

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Click(Win32Window& window, int index) {
    SendMessageW(window.Control(Win32Window::kButtonId + index), BM_CLICK, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    output = argv[1];
    CreateDirectoryA(output.c_str(), nullptr);
    const auto& resources = vt::BuiltInResources();

    {
        auto driver = Emulated("device=1");
        vt::win32::NamedMutexGuard instance("vantorelle-tour-a");
        Win32Window window(*driver, resources, instance, "vantorelle-updater");
        if (!window.Form_Load()) return 1;
        window.Show();
        Settle(&window);
        ReportPlacement(window);
        Save("idle", &window);
        Click(window, vt::kFindDevice);
        Save("ready", &window);
        driver->onWrite = [&window](int n) {
            if (n == 1100) Save("flashing", &window);
        };
        Click(window, vt::kFlashDevice);
        Save("complete", &window);
    }
    {
        auto driver = Emulated("device=1,cpu=13");
        vt::win32::NamedMutexGuard instance("vantorelle-tour-b");
        Win32Window window(*driver, resources, instance, "vantorelle-updater");
        if (!window.Form_Load()) return 1;
        window.Show();
        Settle(&window);
        {
            BoxGrabber box("checking-cpu-box");
            Click(window, vt::kFindDevice);
        }
        Save("checking", &window);
    }
    // The start-up boxes: another copy holds the name; no adapter attached; no D2XX
    // library (its box as main() shows it).
    {
        auto driver = Emulated("device=1");
        vt::win32::NamedMutexGuard running("vantorelle-tour-c");
        running.Claim();
        vt::win32::NamedMutexGuard instance("vantorelle-tour-c");
        Win32Window window(*driver, resources, instance, "vantorelle-updater");
        BoxGrabber box("start-second-copy");
        window.Form_Load();
    }
    {
        auto driver = Emulated("adapter=none");
        vt::win32::NamedMutexGuard instance("vantorelle-tour-d");
        Win32Window window(*driver, resources, instance, "vantorelle-updater");
        BoxGrabber box("start-no-adapter");
        window.Form_Load();
    }
    {
        BoxGrabber box("start-no-driver");
        vt::win32::ShowStartupBox(
            vt::win32::D2xxMissingBox("cannot load the D2XX library ftd2xx.dll: Module not found. (error 126)"),
            vt::win32::kExitUsage);
    }
    return 0;
}
