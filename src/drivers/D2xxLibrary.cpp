/*
 * Loads the D2XX shared library by path and binds its functions into the table the driver calls
 * through. Opening, symbol lookup and closing are small per-platform helpers chosen at build time.
 * Bind takes any lookup function, and Load runs it on the module just opened. The module stays
 * loaded until the owning D2xxLibrary is destroyed.
 */
#include "drivers/D2xxLibrary.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>

#include "platform/SystemErrorText.h"
#else
#include <dlfcn.h>
#endif

namespace vt {
namespace {

#if defined(_WIN32)
constexpr const char* kPlatformFile = "ftd2xx.dll";
void* OpenModule(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
// The system's own wording ("The specified module could not be found."), with its code.
std::string LastLoadError() {
    const DWORD code = GetLastError();
    const std::string message = platform::SystemErrorText(code);
    const std::string number = "error " + std::to_string(code);
    // When the system has no text beyond the bare number, the number is shown once.
    return message == number ? number : message + " (" + number + ")";
}
#else
#if defined(__APPLE__)
constexpr const char* kPlatformFile = "libftd2xx.dylib";
#else
constexpr const char* kPlatformFile = "libftd2xx.so";
#endif
// RTLD_NOW resolves the library's dependencies at load, so a broken library fails here with
// dlerror's text.
void* OpenModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
std::string LastLoadError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}
#endif

template <typename Fn>
void Assign(Fn& slot, void* symbol) {
    slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

std::string D2xxLibrary::DefaultPath() {
    const char* named = std::getenv(std::string(kD2xxPathVariable).c_str());
    // An empty variable counts as unset; a bare file name leaves the search to the system loader.
    return named != nullptr && *named != '\0' ? named : kPlatformFile;
}

bool D2xxLibrary::Bind(const std::function<void*(const char* name)>& resolve, D2xxFunctions& out,
                       std::string& error) {
    D2xxFunctions f;
    // All thirteen names are resolved before any is assigned, and `out` is written only on
    // success.
    std::array<void*, kD2xxFunctionNames.size()> symbols{};
    for (std::size_t i = 0; i < kD2xxFunctionNames.size(); ++i) {
        const std::string name(kD2xxFunctionNames[i]);
        symbols[i] = resolve(name.c_str());
        if (symbols[i] == nullptr) {
            error = "the D2XX library has no " + name;
            return false;
        }
    }
    // These indexes follow the order of kD2xxFunctionNames and must change with it.
    Assign(f.openEx, symbols[0]);
    Assign(f.setBitMode, symbols[1]);
    Assign(f.setBaudRate, symbols[2]);
    Assign(f.setFlowControl, symbols[3]);
    Assign(f.setLatencyTimer, symbols[4]);
    Assign(f.setUsbParameters, symbols[5]);
    Assign(f.setDataCharacteristics, symbols[6]);
    Assign(f.setChars, symbols[7]);
    Assign(f.setTimeouts, symbols[8]);
    Assign(f.write, symbols[9]);
    Assign(f.read, symbols[10]);
    Assign(f.purge, symbols[11]);
    Assign(f.close, symbols[12]);
    // Optional names may resolve to null, which HasDeviceList and FT_GetDeviceInfo test for.
    Assign(f.createDeviceInfoList, resolve(std::string(kD2xxOptionalFunctionNames[0]).c_str()));
    Assign(f.getDeviceInfoDetail, resolve(std::string(kD2xxOptionalFunctionNames[1]).c_str()));
    Assign(f.getDeviceInfo, resolve(std::string(kD2xxOptionalFunctionNames[2]).c_str()));
    out = f;
    return true;
}

std::unique_ptr<D2xxLibrary> D2xxLibrary::Load(const std::string& path, std::string& error) {
    void* module = OpenModule(path);
    if (module == nullptr) {
        error = "cannot load the D2XX library " + path + ": " + LastLoadError();
        return nullptr;
    }
    D2xxFunctions functions;
    if (!Bind([module](const char* name) { return FindSymbol(module, name); }, functions, error)) {
        // Bind's message names the missing function, and the path is added to show which file
        // lacks it.
        error += " (" + path + ")";
        CloseModule(module);
        return nullptr;
    }
    return std::unique_ptr<D2xxLibrary>(new D2xxLibrary(module, path, functions));
}

// Every function pointer taken from this library becomes invalid here.
D2xxLibrary::~D2xxLibrary() { CloseModule(module_); }

}  // namespace vt
