#pragma once
// The fuzz targets' assertion: a broken property stops the run with a message that
// names it, so libFuzzer keeps the input as a finding.

#include <cstdio>
#include <cstdlib>

namespace vt::fuzz {

[[noreturn]] inline void Fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

inline void Require(bool holds, const char* target, const char* what) {
    if (!holds) Fail(target, what);
}

}  // namespace vt::fuzz

#include <cstdarg>

namespace vt::fuzz {

// With VT_FUZZ_TRACE set, a target says how each input ended: for reading a finding
// or a seed. Silent otherwise, so libFuzzer's own output stays readable.
inline void Trace(const char* format, ...) {
    static const bool enabled = std::getenv("VT_FUZZ_TRACE") != nullptr;
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace vt::fuzz
