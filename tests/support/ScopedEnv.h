#pragma once
// Sets an environment variable for the life of the object, the platform's way, and
// puts back what was there before.

#include <cstdlib>
#include <optional>
#include <string>

namespace vt::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        Set(name, value.c_str());
    }
    ~ScopedEnv() {
        if (before_) {
            Set(name_, before_->c_str());
        } else {
            Unset(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
#if defined(_WIN32)
    static void Set(const char* name, const char* value) { _putenv_s(name, value); }
    static void Unset(const char* name) { _putenv_s(name, ""); }  // an empty value removes it
#else
    static void Set(const char* name, const char* value) { setenv(name, value, 1); }
    static void Unset(const char* name) { unsetenv(name); }
#endif
    const char* name_;
    std::optional<std::string> before_;
};

}  // namespace vt::test
