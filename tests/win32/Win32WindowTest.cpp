// The Win32 window under Wine: that it places, draws and forwards what the form
// decides (the decisions themselves are the form's tests), its message boxes, its
// start-up boxes and the console's requests to end, its named-mutex single-instance
// test and its command line. The session's end during a start-up box ends the process,
// so tests/win32/session_end.sh drives that from outside.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "emulator/EmulatorDriver.h"
#include "form/FormTexts.h"
#include "form/WindowOptions.h"
#include "images/BuiltInResources.h"
#include "win32/NamedMutexGuard.h"
#include "win32/OwnMessageBox.h"
#include "win32/StartupBox.h"
#include "win32/Utf16.h"
#include "win32/Win32Window.h"
#include "window/CountingDriver.h"

namespace vt::test {
namespace {

using win32::Win32Window;
using ::testing::HasSubstr;

std::string Text(HWND window) {
    wchar_t text[512];
    GetWindowTextW(window, text, 512);
    return win32::Utf8(text);
}

// A message box of this process as the user sees it, read while it is up.
struct SeenBox {
    std::string title;
    std::string text;
    bool stopIcon = false;
    bool onTop = false;
    bool owned = false;
    int buttons = 0;  // shown
};

BOOL CALLBACK ReadBoxControl(HWND control, LPARAM into) {
    auto& box = *reinterpret_cast<SeenBox*>(into);
    wchar_t className[16];
    GetClassNameW(control, className, 16);
    if (std::wstring(className) == L"Button" && IsWindowVisible(control)) ++box.buttons;
    if (std::wstring(className) != L"Static") return TRUE;
    if ((GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        // A box without an icon may keep an empty, hidden icon control.
        const auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
        box.stopIcon = IsWindowVisible(control) && icon != nullptr && icon == LoadIconW(nullptr, IDI_HAND);
    } else if (box.text.empty()) {
        box.text = Text(control);
    }
    return TRUE;
}

// Reads the next box the window shows, then presses OK.
class BoxReader {
public:
    BoxReader()
        : thread_([this] {
              for (int i = 0; i < 500 && !stop_; ++i) {
                  Sleep(20);
                  if (HWND box = FindOwnMessageBox()) {
                      Sleep(200);  // found as soon as created: let it fill in its controls
                      seen_.title = Text(box);
                      seen_.onTop = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                      seen_.owned = GetWindow(box, GW_OWNER) != nullptr;
                      EnumChildWindows(box, ReadBoxControl, reinterpret_cast<LPARAM>(&seen_));
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
              }
          }) {}
    ~BoxReader() { Join(); }
    const SeenBox& Seen() {
        Join();
        return seen_;
    }

private:
    void Join() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<bool> stop_{false};
    SeenBox seen_;
    std::thread thread_;
};

// A console of this process's alone, so that the console's events below reach no
// other process.
bool HaveConsole() {
    static const bool made = [] {
        FreeConsole();
        return AllocConsole() != FALSE;
    }();
    return made;
}

// Presses Ctrl-C in this process's console. The window takes Ctrl-Break and the
// console's closing the same way, but Wine delivers neither as a console event.
void PressCtrlC() {
    SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl-C is not ignored in this process
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

// Waits for the next box, reads its title and presses Ctrl-C instead of its OK;
// presses OK itself after five seconds if the box is still up then.
class CtrlCOnBox {
public:
    CtrlCOnBox()
        : thread_([this] {
              HWND box = nullptr;
              for (int i = 0; i < 500 && box == nullptr; ++i) {
                  Sleep(20);
                  box = FindOwnMessageBox();
              }
              if (box == nullptr) return;
              Sleep(200);
              title_ = Text(box);
              PressCtrlC();
              for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
              dismissedByCtrlC_ = !IsWindow(box);
              if (!dismissedByCtrlC_) PostMessageW(box, WM_COMMAND, IDOK, 0);
          }) {}
    ~CtrlCOnBox() {
        if (thread_.joinable()) thread_.join();
    }
    // The box's title and whether Ctrl-C took it off the screen.
    std::pair<std::string, bool> Outcome() {
        thread_.join();
        return {title_, dismissedByCtrlC_};
    }

private:
    std::string title_;
    bool dismissedByCtrlC_ = false;
    std::thread thread_;
};

class Win32WindowTest : public ::testing::Test {
protected:
    // A program ends once; these tests end several windows on one thread. The quit
    // message a window left would end the next test's message boxes at once.
    ~Win32WindowTest() override {
        window.reset();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Start(const char* spec, const char* mutexName = "vantorelle-updater-test") {
        std::string error;
        auto inner = emu::CreateEmulator(spec, EmulatorSpeed::Instant, error);
        ASSERT_NE(inner, nullptr) << error;
        driver = std::make_unique<CountingDriver>(std::move(inner));
        instance = std::make_unique<win32::NamedMutexGuard>(mutexName);
        window = std::make_unique<Win32Window>(*driver, BuiltInResources(), *instance, "vantorelle-updater");
    }
    // Lets the window's messages through until it has ended, for up to five seconds.
    void PumpUntilEnded() {
        for (int i = 0; i < 250 && !window->Ended(); ++i) {
            window->PumpEvents();
            Sleep(20);
        }
    }
    HWND Control(int id) const { return window->Control(id); }
    HWND Button(int index) const { return Control(Win32Window::kButtonId + index); }
    void Click(int index) { SendMessageW(Button(index), BM_CLICK, 0, 0); }
    // Which of the four buttons and the bar are shown.
    std::vector<bool> Shown() const {
        return {IsWindowVisible(Button(kFindDevice)) != 0, IsWindowVisible(Button(kFlashDevice)) != 0,
                IsWindowVisible(Button(kAbortFlash)) != 0, IsWindowVisible(Button(kOk)) != 0,
                IsWindowVisible(Control(Win32Window::kProgressBarId)) != 0};
    }

    std::unique_ptr<CountingDriver> driver;
    std::unique_ptr<win32::NamedMutexGuard> instance;
    std::unique_ptr<Win32Window> window;
};

TEST_F(Win32WindowTest, PlacesTheControlsOfTheTableInTwipsAtFifteenToAPixel) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    ASSERT_EQ(GetDpiForWindow(window->Handle()), 96u) << "the table below is for 96 dpi";
    RECT client{};
    GetClientRect(window->Handle(), &client);
    EXPECT_EQ(client.right, 314);
    EXPECT_EQ(client.bottom, 268);
    struct Place {
        int id;
        RECT pixels;  // left, top, right, bottom in the client area
    };
    const Place places[] = {
        {Win32Window::kPictureId, {75, 24, 75 + 164, 24 + 124}},
        {Win32Window::kDeviceNameId, {25, 160, 25 + 265, 160 + 17}},
        {Win32Window::kStatusTextId, {24, 184, 24 + 265, 184 + 17}},
        // 1448, 608, 2648 and 1088 twips are 96.5, 40.5, 176.5 and 72.5 pixels: rounded up.
        {Win32Window::kButtonId + kFindDevice, {97, 216, 97 + 121, 216 + 33}},
        {Win32Window::kButtonId + kFlashDevice, {41, 216, 41 + 97, 216 + 33}},
        {Win32Window::kButtonId + kAbortFlash, {177, 216, 177 + 97, 216 + 33}},
        {Win32Window::kButtonId + kOk, {121, 216, 121 + 72, 216 + 33}},
        {Win32Window::kProgressBarId, {73, 218, 73 + 169, 218 + 29}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.id);
        RECT r{};
        GetWindowRect(Control(p.id), &r);
        MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, p.pixels.left);
        EXPECT_EQ(r.top, p.pixels.top);
        EXPECT_EQ(r.right, p.pixels.right);
        EXPECT_EQ(r.bottom, p.pixels.bottom);
    }
    // Not resizable, a close box and no minimize or maximize box.
    const LONG style = GetWindowLongW(window->Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
}

// Moved to a monitor of 144 dpi, the window lays itself out again at 1.5 times the
// pixels: per-monitor aware, it is never stretched by the system.
TEST_F(Win32WindowTest, LaysItselfOutAgainAtTheDpiOfANewMonitor) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    RECT suggested{};
    GetWindowRect(window->Handle(), &suggested);
    SendMessageW(window->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT client{};
    GetClientRect(window->Handle(), &client);
    EXPECT_EQ(client.right, 471);
    EXPECT_EQ(client.bottom, 402);
    RECT picture{};
    GetWindowRect(Control(Win32Window::kPictureId), &picture);
    MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&picture), 2);
    EXPECT_EQ(picture.left, 113);  // 1125 twips at 144 dpi: 112.5 pixels
    EXPECT_EQ(picture.right - picture.left, 246);
    EXPECT_EQ(picture.bottom - picture.top, 186);
}

TEST_F(Win32WindowTest, OpensCentredOnTheWorkArea) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    RECT frame{}, work{};
    GetWindowRect(window->Handle(), &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(Win32WindowTest, DrawsEachScreenTheFormSetsUpWithItsTextInUtf16) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    EXPECT_EQ(Text(window->Handle()), "Vantorelle\u00AE Firmware Updater v4.2 [emulated]");
    wchar_t caption[64];
    GetWindowTextW(window->Handle(), caption, 64);
    EXPECT_EQ(caption[10], L'\u00AE') << "one UTF-16 unit, not two bytes of UTF-8";
    EXPECT_EQ(Text(Control(Win32Window::kStatusTextId)), form::kIdlePrompt);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false}));

    Click(kFindDevice);
    EXPECT_EQ(Text(Control(Win32Window::kDeviceNameId)), "Unit A02");
    EXPECT_THAT(Text(Control(Win32Window::kStatusTextId)), HasSubstr("Upgrading to: v"));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true, false, false}));

    std::vector<bool> shownWhileFlashing;
    int barMax = 0;
    driver->onWrite = [&](int n) {
        if (n != 100) return;
        shownWhileFlashing = Shown();
        barMax = static_cast<int>(SendMessageW(Control(Win32Window::kProgressBarId), PBM_GETRANGE, FALSE, 0));
    };
    Click(kFlashDevice);
    EXPECT_EQ(shownWhileFlashing, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_GT(barMax, 100);
    EXPECT_EQ(Text(Control(Win32Window::kStatusTextId)), "Flash Complete!");
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true, false}));

    Click(kOk);
    EXPECT_EQ(Text(Control(Win32Window::kDeviceNameId)), "");
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(Win32WindowTest, TheCloseBoxClosesTheAdapterAndEndsTheProgram) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(window->Ended());
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(driver->closes, 1);
}

TEST_F(Win32WindowTest, TheSessionEndingIsACloseRefusedDuringAFlash) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    Click(kFindDevice);
    LRESULT answerWhileFlashing = TRUE;
    driver->onWrite = [&](int n) {
        if (n == 300) answerWhileFlashing = SendMessageW(window->Handle(), WM_QUERYENDSESSION, 0, 0);
    };
    Click(kFlashDevice);
    EXPECT_EQ(answerWhileFlashing, FALSE);
    EXPECT_EQ(driver->callsAfterClose, 0);
    Click(kOk);  // the outcome of the refused close has been seen
    EXPECT_TRUE(window->Ended());
}

// The session ends without asking first (a forced end): the window closes as its close
// box would, the adapter closed before Windows ends the process.
TEST_F(Win32WindowTest, TheSessionsEndWithoutAQuestionClosesTheWindow) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    SendMessageW(window->Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(window->Ended());
    EXPECT_EQ(driver->closes, 1);
}

// Ctrl-C in the console the window has joined: a close like the close box,
// refused while a flash runs, which goes on to its end.
TEST_F(Win32WindowTest, TheConsolesCtrlCIsACloseRefusedDuringAFlash) {
    if (!HaveConsole()) GTEST_SKIP() << "no console to press Ctrl-C in";
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    Click(kFindDevice);
    std::string statusAfterCtrlC;
    driver->onWrite = [&](int n) {
        if (n == 100) PressCtrlC();
        if (n > 100 && statusAfterCtrlC.empty()) {
            for (int i = 0; i < 250 && Text(Control(Win32Window::kStatusTextId)) != form::kCloseDeferred; ++i) {
                window->PumpEvents();
                Sleep(20);
            }
            statusAfterCtrlC = Text(Control(Win32Window::kStatusTextId));
        }
    };
    Click(kFlashDevice);
    EXPECT_EQ(statusAfterCtrlC, form::kCloseDeferred);
    EXPECT_EQ(Text(Control(Win32Window::kStatusTextId)), "Flash Complete!");
    EXPECT_EQ(driver->callsAfterClose, 0);
    Click(kOk);
    EXPECT_TRUE(window->Ended());
}

TEST_F(Win32WindowTest, TheConsolesCtrlCClosesTheIdleWindow) {
    if (!HaveConsole()) GTEST_SKIP() << "no console to press Ctrl-C in";
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    PressCtrlC();
    PumpUntilEnded();
    EXPECT_TRUE(window->Ended()) << "Ctrl-C did not close the idle window";
    EXPECT_EQ(driver->closes, 1);
}

// Each box the program ends after goes at the console's Ctrl-C as at its OK: the call
// that showed it returns, and the program ends as after OK.
TEST_F(Win32WindowTest, CtrlCDismissesEachStartupBoxAsItsOkDoes) {
    if (!HaveConsole()) GTEST_SKIP() << "no console to press Ctrl-C in";
    win32::NamedMutexGuard running("vantorelle-updater-break");
    ASSERT_EQ(running.Claim().outcome, form::InstanceClaim::Outcome::Ours);
    struct StartupBoxCase {
        const char* title;
        std::function<void()> show;
    };
    const StartupBoxCase cases[] = {
        {"Vantorelle\u00AE Firmware Updater",
         [&] {
             Start("device=1", "vantorelle-updater-break");
             EXPECT_FALSE(window->Form_Load());
             EXPECT_EQ(driver->opens, 0);
         }},
        {"Hardware Not Present",
         [&] {
             Start("adapter=none");
             EXPECT_FALSE(window->Form_Load());
         }},
        {"Driver Not Present", [] { win32::ShowStartupBox(win32::D2xxMissingBox("no ftd2xx.dll"), 2); }},
    };
    for (const StartupBoxCase& c : cases) {
        SCOPED_TRACE(c.title);
        CtrlCOnBox pressing;
        c.show();
        EXPECT_EQ(pressing.Outcome(), std::make_pair(std::string(c.title), true));
    }
}

TEST_F(Win32WindowTest, ACloseDuringAFlashIsRefusedUntilTheFlashHasEndedAndBeenSeen) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    Click(kFindDevice);
    std::string statusAfterClose;
    driver->onWrite = [&](int n) {
        if (n == 300) PostMessageW(window->Handle(), WM_CLOSE, 0, 0);  // reaches the form through the flash's pump
        if (n == 600) statusAfterClose = Text(Control(Win32Window::kStatusTextId));
    };
    Click(kFlashDevice);
    EXPECT_EQ(statusAfterClose, form::kCloseDeferred);
    EXPECT_EQ(Text(Control(Win32Window::kStatusTextId)), "Flash Complete!");
    EXPECT_FALSE(window->Ended());
    EXPECT_EQ(driver->callsAfterClose, 0);
    Click(kOk);
    EXPECT_TRUE(window->Ended());
}

TEST_F(Win32WindowTest, EscapeAndEnterDoNothing) {
    Start("device=1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    for (const WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        SetFocus(window->Handle());
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0);
        window->PumpEvents();
    }
    EXPECT_FALSE(window->Ended());
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(driver->writes, 0);
}

TEST_F(Win32WindowTest, FailureBoxesHaveOneOkButtonNoIconAndBelongToTheWindow) {
    Start("device=1,faults=noreply@1");
    ASSERT_TRUE(window->Form_Load());
    window->Show();
    BoxReader reader;
    Click(kFindDevice);
    const SeenBox& box = reader.Seen();
    EXPECT_EQ(box.title, "Check Device");
    EXPECT_EQ(box.text, "No device detected!");
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.stopIcon);
    EXPECT_TRUE(box.owned);
}

TEST_F(Win32WindowTest, ASecondCopyIsRefusedWithTheStopIconOnTopAndOpensNoAdapter) {
    win32::NamedMutexGuard running("vantorelle-updater-second");
    ASSERT_EQ(running.Claim().outcome, form::InstanceClaim::Outcome::Ours);
    Start("device=1", "vantorelle-updater-second");
    BoxReader reader;
    EXPECT_FALSE(window->Form_Load());
    const SeenBox& box = reader.Seen();
    EXPECT_EQ(box.text, "vantorelle-updater already running! ");
    EXPECT_EQ(box.title, "Vantorelle\u00AE Firmware Updater");
    EXPECT_TRUE(box.stopIcon);
    EXPECT_TRUE(box.onTop);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(driver->opens, 0);
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
}

TEST_F(Win32WindowTest, WithoutAnAdapterOnlyTheHardwareBoxShows) {
    Start("adapter=none");
    BoxReader reader;
    EXPECT_FALSE(window->Form_Load());
    const SeenBox& box = reader.Seen();
    EXPECT_EQ(box.title, "Hardware Not Present");
    EXPECT_EQ(box.text, "Serial Link, VDP, or Telemetry Station not found!");
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.stopIcon);
    EXPECT_FALSE(box.owned) << "the window was never shown";
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
}

// Started without ftd2xx.dll the window says what is missing and the two ways on,
// where started from the desktop no standard error can be read.
TEST(StartupBox, TheMissingDriversBoxSaysWhyAndWhatToDo) {
    BoxReader reader;
    win32::ShowStartupBox(
        win32::D2xxMissingBox("cannot load the D2XX library ftd2xx.dll: Module not found. (error 126)"), 2);
    const SeenBox& box = reader.Seen();
    EXPECT_EQ(box.title, "Driver Not Present");
    EXPECT_THAT(box.text, HasSubstr("ftd2xx.dll: Module not found. (error 126)\n"));
    EXPECT_THAT(box.text, HasSubstr("Install the FTDI D2XX driver package"));
    EXPECT_THAT(box.text, HasSubstr("--emulate"));
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.stopIcon);
    EXPECT_FALSE(box.owned);
}

TEST(NamedMutexGuard, OneCopyHoldsTheNameUntilItEnds) {
    using Outcome = form::InstanceClaim::Outcome;
    auto first = std::make_unique<win32::NamedMutexGuard>("vantorelle-updater-guard");
    EXPECT_EQ(first->Claim().outcome, Outcome::Ours);
    EXPECT_EQ(first->Claim().outcome, Outcome::Ours) << "asking again";
    win32::NamedMutexGuard second("vantorelle-updater-guard");
    EXPECT_EQ(second.Claim().outcome, Outcome::AnotherCopyRuns);
    first.reset();
    EXPECT_EQ(second.Claim().outcome, Outcome::Ours);
}

// No libftdi1 on Windows: the usage and the --driver message offer what loads here.
TEST(WindowUsage, OffersTheBackendsOfWindows) {
    const std::string usage = form::WindowUsage("vantorelle-updater");
    EXPECT_NE(usage.find("adapter driver: auto (default), d2xx or emulator\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("--adapter SERIAL"), std::string::npos) << usage;
    form::WindowOptions options;
    std::string error;
    ASSERT_FALSE(form::ParseWindowOptions({"--driver"}, options, error));
    EXPECT_EQ(error, "--driver needs a name (auto, d2xx or emulator)");
}

}  // namespace
}  // namespace vt::test
