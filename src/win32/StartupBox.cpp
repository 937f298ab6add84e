#include "win32/StartupBox.h"

#include <cstdlib>
#include <string>

#include "win32/ConsoleEndRequests.h"
#include "win32/Utf16.h"

namespace vt::win32 {
namespace {

constexpr wchar_t kWatchClassName[] = L"VantorelleUpdaterStartupBoxWatch";

// The box MessageBoxW shows on this thread (a dialog-class window), or nullptr.
HWND BoxOfThisThread() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            wchar_t name[16];
            GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(into) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A hidden top-level window beside the box, since the box's own procedure is the
// system's: it gets the session's end, as every top-level window does, and the
// console's requests. Its user data is the exit status.
LRESULT CALLBACK WatchProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) std::exit(static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return 0;
    case kEndRequest:
        if (HWND box = BoxOfThisThread()) PostMessageW(box, WM_COMMAND, IDOK, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND CreateWatchWindow(int exitStatus) {
    static const bool registered = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = WatchProcedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = kWatchClassName;
        return RegisterClassExW(&c) != 0;
    }();
    (void)registered;
    HWND watch = CreateWindowExW(0, kWatchClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(watch, GWLP_USERDATA, exitStatus);
    return watch;
}

}  // namespace

UINT BoxFlags(const form::Box& box) {
    UINT flags = MB_OK;
    if (box.icon == form::BoxIcon::Stop) flags |= MB_ICONSTOP | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND;
    return flags;
}

void ShowStartupBox(const form::Box& box, int exitStatus) {
    const HWND watch = CreateWatchWindow(exitStatus);
    {
        const ConsoleEndRequests console(watch);
        MessageBoxW(nullptr, Utf16(box.text).c_str(), Utf16(box.title).c_str(), BoxFlags(box));
    }
    DestroyWindow(watch);
}

form::Box D2xxMissingBox(std::string_view reason) {
    return {"The adapters' D2XX driver could not be loaded:\n" + std::string(reason) +
                "\n\nInstall the FTDI D2XX driver package (\"CDM\"; Windows Update usually installs it when an "
                "adapter is first plugged in), or put ftd2xx.dll beside the program, and start it again.\n\n"
                // Short lines: a box wraps a long one after the option's hyphens.
                "Without an adapter, try the emulated device:\nthe Start menu's \"(emulated device)\" entry,\n"
                "or the option --emulate.",
            "Driver Not Present"};
}

}  // namespace vt::win32
