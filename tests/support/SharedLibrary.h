/*
 * Opens a shared library with LoadLibraryA or dlopen and closes it in the destructor, only when it
 * opened. A test checks Loaded, looks up symbols with Find and reads Error on failure. Copying is
 * deleted so the handle is closed once.
 */
#pragma once
// A shared library opened by a test, and the symbols in it, the platform's way.

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vt::test {

class SharedLibrary {
public:
#if defined(_WIN32)
    explicit SharedLibrary(const char* path) : module_(LoadLibraryA(path)) {}
    ~SharedLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    void* Find(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }
    std::string Error() const { return "error " + std::to_string(GetLastError()); }
#else
    // RTLD_NOW resolves every symbol at open, so an unresolved one fails here. RTLD_LOCAL keeps
    // the library's symbols out of later lookups.
    explicit SharedLibrary(const char* path) : module_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~SharedLibrary() {
        if (module_ != nullptr) dlclose(module_);
    }
    void* Find(const char* name) const { return dlsym(module_, name); }
    std::string Error() const {
        // dlerror gives null when no error occurred since its last call, and clears the error it
        // reports.
        const char* text = dlerror();
        return text != nullptr ? text : "";
    }
#endif
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }

private:
#if defined(_WIN32)
    HMODULE module_;
#else
    void* module_;
#endif
};

}  // namespace vt::test
