#include "platform/Terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace vt::platform {
namespace {

// A console handle has a console mode; a pipe, a file or NUL has none.
bool IsConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// The console belongs to the shell the program was started from too: the modes changed
// here are put back when the program ends.
struct SavedMode {
    HANDLE handle = nullptr;
    DWORD mode = 0;
};
std::array<SavedMode, 2> savedModes;

void RestoreConsoleModes() {
    for (const SavedMode& saved : savedModes) {
        if (saved.handle != nullptr) SetConsoleMode(saved.handle, saved.mode);
    }
}

}  // namespace

void ReadStdinAsBytes() { _setmode(_fileno(stdin), _O_BINARY); }

void PrepareStandardStreams() {
    // Standard input stays in text mode: an answer typed at the console ends in "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::array<DWORD, 2> outputs{STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const HANDLE handle = GetStdHandle(outputs[i]);
        DWORD mode = 0;
        if (!GetConsoleMode(handle, &mode)) continue;
        savedModes[i] = {handle, mode};
        // "\r" and the erase-to-end-of-line sequence redraw the progress bar in place.
        SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    std::atexit(RestoreConsoleModes);
}

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

int StdoutColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace vt::platform
