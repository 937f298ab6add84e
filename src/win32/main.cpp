// vantorelle-updater.exe: the window front end on Windows.

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "form/Form.h"
#include "form/WindowOptions.h"
#include "images/BuiltInResources.h"
#include "win32/NamedMutexGuard.h"
#include "win32/StartupBox.h"
#include "win32/Utf16.h"
#include "win32/Win32Window.h"

namespace {

using namespace vt::win32;

// The arguments after the program name, as UTF-8.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

// The program's file name without its extension.
std::string ExecutableName() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return Utf8(std::filesystem::path(path).stem().wstring());
}

// Whether the choice loads the D2XX library, the one way to the adapters on Windows:
// CreateDriver then fails only when that library does not load, which is no usage
// error but a driver that is not installed.
bool NeedsTheD2xxLibrary(const vt::DriverChoice& choice) {
    return !choice.emulateSpec && (choice.name == "auto" || choice.name == "d2xx");
}

}  // namespace

int main() {
    const std::string program = ExecutableName();
    vt::form::WindowOptions options;
    std::string error;
    if (!vt::form::ParseWindowOptions(Arguments(), options, error)) {
        WriteToStandardStream(STD_ERROR_HANDLE, program + ": " + error + "\n" + vt::form::WindowUsageLine(program));
        return kExitUsage;
    }
    if (options.help || options.version) {
        WriteToStandardStream(STD_OUTPUT_HANDLE,
                              options.help ? vt::form::WindowUsage(program) : vt::form::WindowVersionLine(program));
        return 0;
    }
    auto driver = vt::CreateDriver(options.driver, error);
    if (!driver) {
        if (!NeedsTheD2xxLibrary(options.driver)) {
            WriteToStandardStream(STD_ERROR_HANDLE, program + ": " + error + "\n");
            return kExitUsage;
        }
        // Started from the desktop the program has no standard error to read: the box
        // says it there, and the same line goes to standard error for a console.
        const vt::form::Box box = D2xxMissingBox(error);
        WriteToStandardStream(STD_ERROR_HANDLE, vt::form::StartupBoxLine(program, box) + "\n");
        ShowStartupBox(box, kExitUsage);
        return kExitUsage;
    }

    NamedMutexGuard instance("vantorelle-updater");
    Win32Window window(*driver, vt::BuiltInResources(), instance, program, options.adapterSerial.value_or(""));
    if (!window.Form_Load()) return kExitWindowNotShown;
    window.Show();
    window.Run();
    return kExitClosed;
}
