/*
 * Claims the single-instance name by creating a named mutex in the session namespace, and holds
 * its handle until the guard is destroyed.
 */
#include "win32/NamedMutexGuard.h"

#include <windows.h>

#include "win32/Utf16.h"

namespace vt::win32 {

NamedMutexGuard::NamedMutexGuard(std::string name) : name_(std::move(name)) {}

NamedMutexGuard::~NamedMutexGuard() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

form::InstanceClaim NamedMutexGuard::Claim() {
    using Outcome = form::InstanceClaim::Outcome;
    if (mutex_ != nullptr) return {Outcome::Ours, ""};
    const std::wstring name = L"Local\\" + Utf16(name_);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Read at once, because CreateMutexW also succeeds on a name that already exists, and only
    // this code tells the two cases apart.
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // Access denied: the name is held by a copy running with other rights.
        if (error == ERROR_ACCESS_DENIED) return {Outcome::AnotherCopyRuns, ""};
        return {Outcome::Unusable, "the mutex " + Utf8(name) + " cannot be created (error " + std::to_string(error) + ")"};
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // This handle refers to the other copy's mutex, so it is dropped and this guard holds
        // nothing.
        CloseHandle(mutex);
        return {Outcome::AnotherCopyRuns, ""};
    }
    mutex_ = mutex;
    return {Outcome::Ours, ""};
}

}  // namespace vt::win32
