#pragma once
// The single-instance test of start-up, supplied by the view's platform: a lock file
// on Linux, a named mutex on Windows.

#include <string>

namespace vt::form {

struct InstanceClaim {
    enum class Outcome {
        Ours,             // this copy now holds the claim, until its guard is destroyed
        AnotherCopyRuns,  // a running copy holds it
        Unusable,         // the claim could not be checked; the updater starts anyway
    };
    Outcome outcome = Outcome::Ours;
    // For Unusable: one line saying which file (or object) could not be used and why.
    std::string problem;
};

class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
    // Never blocks. Asking again after Ours answers Ours.
    virtual InstanceClaim Claim() = 0;
};

}  // namespace vt::form
