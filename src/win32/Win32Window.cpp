#include "win32/Win32Window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "form/FormTexts.h"
#include "win32/StartupBox.h"
#include "win32/Utf16.h"

namespace vt::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VantorelleUpdaterWindow";
constexpr int kTwipsPerInch = 1440;
constexpr int kClientWidthTwips = 4710;   // 314 pixels at 96 dpi
constexpr int kClientHeightTwips = 4020;  // 268 pixels
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;  // fixed size, close box only
constexpr DWORD kExStyle = WS_EX_WINDOWEDGE;
// The window's text is at most 8 points, in half points: smaller where the desktop's
// font is too wide for the idle prompt to fit the status line whole.
constexpr int kLargestHalfPoints = 16;
constexpr int kSmallestHalfPoints = 12;
constexpr int kIconId = 1;  // the .rc file's icon

struct Placement {
    int id;
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;  // twips within the client area
};

// The form's table.
const std::array<Placement, 8> kControls{{
    {Win32Window::kPictureId, L"STATIC", L"", SS_OWNERDRAW, WS_EX_CLIENTEDGE, 1125, 360, 2460, 1860},
    {Win32Window::kDeviceNameId, L"STATIC", L"", SS_CENTER | SS_NOPREFIX, 0, 375, 2400, 3975, 255},
    {Win32Window::kStatusTextId, L"STATIC", L"", SS_CENTER | SS_NOPREFIX, 0, 360, 2760, 3975, 255},
    {Win32Window::kButtonId + kFindDevice, L"BUTTON", L"Find Device", BS_PUSHBUTTON | WS_TABSTOP, 0, 1448, 3240, 1815,
     495},
    {Win32Window::kButtonId + kFlashDevice, L"BUTTON", L"Flash Device", BS_PUSHBUTTON | WS_TABSTOP, 0, 608, 3240,
     1455, 495},
    {Win32Window::kButtonId + kAbortFlash, L"BUTTON", L"Abort Flash", BS_PUSHBUTTON | WS_TABSTOP, 0, 2648, 3240, 1455,
     495},
    {Win32Window::kButtonId + kOk, L"BUTTON", L"Ok!", BS_PUSHBUTTON | WS_TABSTOP, 0, 1815, 3240, 1080, 495},
    {Win32Window::kProgressBarId, PROGRESS_CLASSW, L"", 0, 0, 1088, 3270, 2535, 435},
}};

constexpr wchar_t kProgressTip[] = L"This bar shows the current progress of an operation.";

int ToBarUnits(double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, double(std::numeric_limits<int>::max()))));
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = DefWindowProcW;  // replaced per window once it knows its object
        c.hInstance = Instance();
        c.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(kIconId));
        c.hIconSm = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        c.lpszClassName = kClassName;
        return RegisterClassExW(&c) != 0;
    }();
    (void)registered;
}

// The desktop's message font at `dpi`.
LOGFONTW DesktopFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    }
    return metrics.lfMessageFont;
}

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(control);
    const HGDIOBJ before = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return size.cx;
}

}  // namespace

Win32Window::Win32Window(AdapterDriver& driver, const ResourceStore& resources, form::InstanceGuard& instance,
                         std::string executableName, std::string adapterSerial)
    : resources_(resources),
      form_(driver, resources, *this, instance, std::move(executableName), std::move(adapterSerial)) {
    INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    RegisterWindowClass();
    window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                              Instance(), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    dpi_ = GetDpiForWindow(window_);
    CreateControls();
    LayOut();
}

Win32Window::~Win32Window() {
    consoleRequests_.reset();
    if (window_ != nullptr) DestroyWindow(window_);
    if (font_ != nullptr) DeleteObject(font_);
}

bool Win32Window::Form_Load() {
    loading_ = true;
    const bool shown = form_.Form_Load();
    loading_ = false;
    return shown;
}

void Win32Window::CreateControls() {
    for (const Placement& p : kControls) {
        CreateWindowExW(p.exStyle, p.className, p.caption, WS_CHILD | p.style, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)), Instance(), nullptr);
    }
    ShowWindow(Control(kPictureId), SW_SHOW);
    ShowWindow(Control(kDeviceNameId), SW_SHOW);
    ShowWindow(Control(kStatusTextId), SW_SHOW);

    toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(),
                               nullptr);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(kProgressBarId));
    tool.lpszText = const_cast<wchar_t*>(kProgressTip);
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int Win32Window::Pixels(int twips) const {
    return MulDiv(twips, static_cast<int>(dpi_), kTwipsPerInch);
}

// Places the window's client area and every control for the current dpi.
void Win32Window::LayOut() {
    SizeClientArea(Pixels(kClientWidthTwips), Pixels(kClientHeightTwips));
    for (const Placement& p : kControls) {
        SetWindowPos(Control(p.id), nullptr, Pixels(p.left), Pixels(p.top), Pixels(p.width), Pixels(p.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ChooseFont();
}

void Win32Window::SizeClientArea(int width, int height) {
    RECT outer{0, 0, width, height};
    AdjustWindowRectExForDpi(&outer, kStyle, FALSE, kExStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame drawn may differ from the one computed (a theme, a frame not yet at the
    // new dpi): the client area's size is what counts, so the difference is made up.
    RECT client{};
    GetClientRect(window_, &client);
    const int wider = width - client.right;
    const int taller = height - client.bottom;
    if (wider == 0 && taller == 0) return;
    RECT frame{};
    GetWindowRect(window_, &frame);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + wider, frame.bottom - frame.top + taller,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The desktop's font at up to 8 points, half a point smaller at a time until the idle
// prompt, the longest text the status line shows, fits it whole.
void Win32Window::ChooseFont() {
    LOGFONTW face = DesktopFont(dpi_);
    const int desktopHalfPoints =
        face.lfHeight < 0 ? MulDiv(-face.lfHeight, 144, static_cast<int>(dpi_)) : kLargestHalfPoints;
    const HWND status = Control(kStatusTextId);
    RECT box{};
    GetClientRect(status, &box);
    const std::wstring prompt = Utf16(form::kIdlePrompt);
    HFONT chosen = nullptr;
    for (int half = std::min(desktopHalfPoints, kLargestHalfPoints); half >= kSmallestHalfPoints; --half) {
        if (chosen != nullptr) DeleteObject(chosen);
        face.lfHeight = -MulDiv(half, static_cast<int>(dpi_), 144);
        face.lfQuality = CLEARTYPE_QUALITY;  // small text stays legible
        chosen = CreateFontIndirectW(&face);
        if (TextWidth(status, chosen, prompt) <= box.right - box.left) break;
    }
    for (const Placement& p : kControls) SendMessageW(Control(p.id), WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
    SendMessageW(toolTip_, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), FALSE);
    if (font_ != nullptr) DeleteObject(font_);
    font_ = chosen;
}

void Win32Window::Show() {
    RECT client{};
    GetClientRect(window_, &client);
    RECT outer{};
    GetWindowRect(window_, &outer);
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    shown_ = true;
    consoleRequests_.emplace(window_);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void Win32Window::Run() {
    MSG message;
    while (!ended_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int index = LOWORD(wParam) - kButtonId;
        if (HIWORD(wParam) == BN_CLICKED && index >= 0 && index < kButtonCount) form_.Button_Click(index);
        return 0;  // Enter and Escape (IDOK, IDCANCEL) do nothing: the window has no such keys
    }
    case WM_CLOSE:
        // The form decides: it hides the window and ends the program, or refuses.
        form_.RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        // During start-up the box on screen answers for the program (StartupBox).
        if (loading_) return TRUE;
        // The session is ending: a close like any other, refused while a flash runs,
        // which holds the session's end back as far as Windows lets it.
        return form_.RequestClose() ? TRUE : FALSE;
    case WM_ENDSESSION:
        // The session ends whatever was answered, and the process with it once this
        // returns. A close not made yet (no question came first) is made now; it is
        // refused only while an operation runs, which Windows then stops where it is.
        if (wParam && !loading_) form_.RequestClose();
        return 0;
    case kEndRequest:  // the console's Ctrl-C, Ctrl-Break or closing
        form_.RequestClose();
        return 0;
    case WM_DRAWITEM:
        if (wParam == kPictureId) {
            DrawPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        LayOut();
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The picture is a 24-bit BMP file from the resource store, drawn centred and scaled
// with the dpi.
void Win32Window::DrawPicture(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (!picture_ || picture_->size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return;
    BITMAPFILEHEADER file;
    std::memcpy(&file, picture_->data(), sizeof file);
    BITMAPINFOHEADER info;
    std::memcpy(&info, picture_->data() + sizeof file, sizeof info);
    const auto rowBytes = static_cast<std::size_t>((info.biWidth * info.biBitCount + 31) / 32 * 4);
    const auto bitsSize = rowBytes * static_cast<std::size_t>(std::abs(info.biHeight));
    if (file.bfOffBits > picture_->size() || picture_->size() - file.bfOffBits < bitsSize) return;

    BITMAPINFO header{};
    header.bmiHeader = info;
    const int width = MulDiv(info.biWidth, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
    const int height = MulDiv(std::abs(info.biHeight), static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
    const int left = item.rcItem.left + (item.rcItem.right - item.rcItem.left - width) / 2;
    const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - height) / 2;
    SetStretchBltMode(item.hDC, HALFTONE);
    StretchDIBits(item.hDC, left, top, width, height, 0, 0, info.biWidth, std::abs(info.biHeight),
                  picture_->data() + file.bfOffBits, &header, DIB_RGB_COLORS, SRCCOPY);
}

// FormView

void Win32Window::SetCaption(std::string_view text) { SetWindowTextW(window_, Utf16(text).c_str()); }

void Win32Window::SetStatusText(std::string_view text) { SetWindowTextW(Control(kStatusTextId), Utf16(text).c_str()); }

void Win32Window::SetDeviceName(std::string_view text) { SetWindowTextW(Control(kDeviceNameId), Utf16(text).c_str()); }

void Win32Window::ShowPicture(int id) {
    picture_ = resources_.FindPicture(id);
    InvalidateRect(Control(kPictureId), nullptr, TRUE);
}

void Win32Window::SetButtonVisible(int index, bool visible) {
    ShowWindow(Control(kButtonId + index), visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Window::SetButtonEnabled(int index, bool enabled) { EnableWindow(Control(kButtonId + index), enabled); }

void Win32Window::SetProgressVisible(bool visible) { ShowWindow(Control(kProgressBarId), visible ? SW_SHOWNA : SW_HIDE); }

void Win32Window::SetProgressMax(double max) {
    SendMessageW(Control(kProgressBarId), PBM_SETRANGE32, 0, ToBarUnits(max));
}

void Win32Window::SetProgressValue(double value) {
    SendMessageW(Control(kProgressBarId), PBM_SETPOS, static_cast<WPARAM>(ToBarUnits(value)), 0);
}

// Every box belongs to the window while it is shown.
void Win32Window::ShowBox(const form::Box& box) {
    if (loading_) {  // the program ends after it
        ShowStartupBox(box, kExitWindowNotShown);
        return;
    }
    const HWND owner = shown_ ? window_ : nullptr;
    MessageBoxW(owner, Utf16(box.text).c_str(), Utf16(box.title).c_str(), BoxFlags(box));
}

void Win32Window::PumpEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
            return;
        }
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32Window::HideWindow() {
    shown_ = false;
    ShowWindow(window_, SW_HIDE);
}

void Win32Window::EndProgram() {
    ended_ = true;
    PostQuitMessage(0);
}

void Win32Window::WriteNote(std::string_view line) { WriteToStandardStream(STD_ERROR_HANDLE, std::string(line) + "\n"); }

void WriteToStandardStream(DWORD which, std::string_view text) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        // Started from a console: a window program gets none of its own, but may write
        // to the one it was started from.
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        stream = GetStdHandle(which);
    }
    DWORD written = 0;
    WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace vt::win32
