#pragma once
// The tests' small fixture: an emulated set-up from its text form and a context whose
// screen remembers what it was shown.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Context.h"
#include "emulator/EmulatorDriver.h"
#include "images/MemoryResourceStore.h"
#include "link/VDPModule.h"
#include "support/RecordingScreen.h"

namespace vt::test {

class EmulatedRig {
public:
    explicit EmulatedRig(std::string_view setup, const ResourceStore& resources = NoResources())
        : emu_(Create(setup)), context(*emu_, screen, resources) {}

    emu::EmulatorDriver& Emu() { return *emu_; }
    SharedState& State() { return context.state; }

    // Opens the adapter and forgets the calls that took.
    void Open() {
        OpenAdapter(context);
        if (context.state.LinkStatus != FT_OK) throw std::runtime_error("the emulated adapter did not open");
        emu_->ClearCalls();
    }

    // Puts `request` in SendBuffer and sends it.
    void Send(const std::vector<std::uint8_t>& request) {
        std::copy(request.begin(), request.end(), context.state.SendBuffer.begin());
        context.state.SendLength = static_cast<std::uint32_t>(request.size());
        SendFrame(context);
    }
    void Receive(std::uint32_t length) {
        context.state.ReceiveLength = length;
        ReceiveFrame(context);
    }
    std::vector<std::uint8_t> Received(std::size_t length) const {
        return {context.state.ReceiveBuffer.begin(), context.state.ReceiveBuffer.begin() + length};
    }

    // The calls made since the last ClearCalls, by name and values.
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& call : emu_->Calls()) names.push_back(call.name);
        return names;
    }

    RecordingScreen screen;

private:
    static std::unique_ptr<emu::EmulatorDriver> Create(std::string_view setup) {
        std::string error;
        auto driver = emu::CreateEmulator(setup, EmulatorSpeed::Instant, error);
        if (!driver) throw std::runtime_error(error);
        return driver;
    }
    static const ResourceStore& NoResources() {
        static const MemoryResourceStore empty;
        return empty;
    }

    std::unique_ptr<emu::EmulatorDriver> emu_;

public:
    Context context;
};

}  // namespace vt::test
