#pragma once
// The single-instance test on Windows: a named mutex in the session's namespace
// ("Local\"), so that another user's copy on the same machine does not count. The
// system drops the name when the copy holding it ends, however it ends.

#include <string>

#include "form/InstanceGuard.h"

namespace vt::win32 {

class NamedMutexGuard final : public form::InstanceGuard {
public:
    // `name` without the namespace, e.g. "vantorelle-updater".
    explicit NamedMutexGuard(std::string name);
    ~NamedMutexGuard() override;
    NamedMutexGuard(const NamedMutexGuard&) = delete;
    NamedMutexGuard& operator=(const NamedMutexGuard&) = delete;

    form::InstanceClaim Claim() override;

private:
    std::string name_;
    void* mutex_ = nullptr;
};

}  // namespace vt::win32
