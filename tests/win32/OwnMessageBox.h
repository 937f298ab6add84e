#pragma once
// The message box this process shows, if one is on screen: the tests and the screenshot
// tour watch for it from a second thread to read or dismiss it.

#include <windows.h>

#include <string>

namespace vt::test {

// The visible dialog-class window (#32770, what MessageBoxW creates) of this process,
// or nullptr.
inline HWND FindOwnMessageBox() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM into) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            wchar_t name[16];
            GetClassNameW(w, name, 16);
            if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::wstring(name) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(into) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace vt::test
