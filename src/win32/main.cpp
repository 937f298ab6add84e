// vantorelle-updater.exe: the window front end on Windows.

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Version.h"
#include "images/ResourceStore.h"
#include "win32/NamedMutexGuard.h"
#include "win32/UpdaterArguments.h"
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

}  // namespace

int main() {
    const std::string program = ExecutableName();
    UpdaterArguments arguments;
    std::string error;
    if (!ParseUpdaterArguments(Arguments(), arguments, error)) {
        WriteToStandardStream(STD_ERROR_HANDLE, program + ": " + error + "\n");
        return 2;
    }
    if (arguments.help || arguments.version) {
        WriteToStandardStream(STD_OUTPUT_HANDLE, arguments.help ? UpdaterUsage(program)
                                                                : program + " " + std::to_string(vt::kVersionMajor) +
                                                                      "." + std::to_string(vt::kVersionMinor) + "\n");
        return 0;
    }
    auto driver = vt::CreateDriver(arguments.driver, error);
    if (!driver) {
        WriteToStandardStream(STD_ERROR_HANDLE, program + ": " + error + "\n");
        return 2;
    }

    NamedMutexGuard instance("vantorelle-updater");
    Win32Window window(*driver, vt::BuiltInResources(), instance, program);
    if (!window.Form_Load()) return 1;
    window.Show();
    window.Run();
    return 0;
}
