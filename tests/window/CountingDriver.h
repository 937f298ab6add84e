#pragma once
// Wraps a driver and counts what the window makes it do: adapter opens and closes,
// frames written, and any call that reaches the adapter after it was closed.

#include <functional>
#include <memory>

#include "core/ForwardingDriver.h"

namespace vt::test {

class CountingDriver : public ForwardingDriver {
public:
    explicit CountingDriver(std::unique_ptr<AdapterDriver> inner) : ForwardingDriver(*inner), owned_(std::move(inner)) {}

    int opens = 0;
    int closes = 0;
    int writes = 0;
    int callsAfterClose = 0;
    // Called after each frame written, with the number of frames so far.
    std::function<void(int)> onWrite;

    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override {
        ++opens;
        return Inner().FT_OpenEx(arg, flags, handle);
    }
    FtStatus FT_Write(FtHandle h, const std::uint8_t* b, std::uint32_t n, std::uint32_t* written) noexcept override {
        const FtStatus status = ForwardingDriver::FT_Write(h, b, n, written);
        ++writes;
        if (onWrite) onWrite(writes);
        return status;
    }
    FtStatus FT_Close(FtHandle h) noexcept override {
        const FtStatus status = ForwardingDriver::FT_Close(h);
        ++closes;
        return status;
    }

private:
    // Any call but an open that reaches the adapter after it was closed.
    void Before(const char*) noexcept override {
        if (closes > 0) ++callsAfterClose;
    }

    std::unique_ptr<AdapterDriver> owned_;
};

}  // namespace vt::test
