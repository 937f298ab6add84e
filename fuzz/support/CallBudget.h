#pragma once
// Counts the driver calls a procedure makes and stops the run when they pass a cap:
// a procedure that keeps calling the driver has no end, and the fuzzer must say so
// rather than wait for its time-out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vt::fuzz {

class CallBudget {
public:
    CallBudget(const char* target, std::uint64_t cap) : target_(target), cap_(cap) {}

    void Spend() {
        if (++used_ <= cap_) return;
        std::fprintf(stderr, "%s: more than %llu driver calls; the procedure does not end\n", target_,
                     static_cast<unsigned long long>(cap_));
        std::fflush(stderr);
        std::abort();
    }
    std::uint64_t Used() const { return used_; }

private:
    const char* target_;
    std::uint64_t cap_;
    std::uint64_t used_ = 0;
};

}  // namespace vt::fuzz
