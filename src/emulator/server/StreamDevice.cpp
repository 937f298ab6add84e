/*
 * Emulates the device behind an adapter's serial side. Create parses the set-up text and refuses a
 * set-up that has no adapter or lists a fault that only a driver call could produce. Receive keeps
 * incoming bytes in pending_ and cuts complete requests from them using the device's
 * RequestLength. Answer counts each request as an exchange, applies the fault the plan gives that
 * exchange, and echoes and replies through Send. Send turns bytes into timed chunks, either whole
 * or one byte per chunk when a gap is set.
 */
#include "emulator/server/StreamDevice.h"

#include <algorithm>

namespace vt::emu {
namespace {

// Faults that change what crosses the line; the others are driver-call results.
bool ActsOnLine(FaultKind kind) {
    // Any kind not listed here counts as acting on the line.
    switch (kind) {
        case FaultKind::IoError:
        case FaultKind::WriteFail:
        case FaultKind::PurgeFail:
            return false;
        default:
            return true;
    }
}

std::string LineOnlyError(const FaultScript& script) {
    for (const auto& [exchange, kind] : script.perExchange) {
        if (!ActsOnLine(kind)) {
            return "fault " + std::string(FaultName(kind)) + "@" + std::to_string(exchange) +
                   " is a driver-call result; a device on a stream cannot produce it";
        }
    }
    // Random kinds matter only when a rate is set, so with a rate of 0 a driver-only kind in the
    // list is accepted.
    if (script.randomRate > 0) {
        for (const auto kind : script.randomKinds) {
            if (!ActsOnLine(kind)) {
                return "random faults may draw " + std::string(FaultName(kind)) +
                       ", which a device on a stream cannot produce; list the kinds (random@RATE:K+K)";
            }
        }
    }
    if (!script.failingCalls.empty()) {
        // Only the first failing call is named.
        return "fail@" + script.failingCalls.begin()->first + " fails a driver call; a device on a stream has none";
    }
    return {};
}

}  // namespace

std::unique_ptr<StreamDevice> StreamDevice::Create(std::string_view setupText, std::string& error) {
    auto setup = ParseEmulatorSetup(setupText, EmulatorSpeed::RealTime, error);
    if (!setup) return nullptr;
    if (setup->adapters.empty()) {
        error = "the set-up attaches no adapter; the stream is an adapter's serial side";
        return nullptr;
    }
    if (auto why = LineOnlyError(setup->faults); !why.empty()) {
        error = why;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<StreamDevice>(new StreamDevice(std::move(*setup)));
}

StreamDevice::StreamDevice(EmulatorSetup setup)
    : setup_(std::move(setup)),
      device_(setup_.device),
      faults_(setup_.faults, setup_.seed),
      echo_(setup_.adapters.front() == kSerialLink) {}

void StreamDevice::EraseMemory() {
    DeviceConfig blank = device_.Config();
    blank.memory.assign(blank.memory.size(), 0xFF);
    // StoreIdentity is applied to the blanked copy before the device is rebuilt from it.
    StoreIdentity(blank);
    device_ = EmulatedDevice(std::move(blank));
}

std::vector<StreamChunk> StreamDevice::Receive(std::span<const std::uint8_t> bytes) {
    std::vector<StreamChunk> out;
    if (unplugged_) return out;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    // Once an exchange unplugs the device, the bytes after it stay in pending_ and are never read,
    // because Receive returns at once from then on.
    while (at < pending_.size() && !unplugged_) {
        const auto rest = std::span(pending_).subspan(at);
        const auto length = device_.RequestLength(rest);
        if (!length) {
            // Not the start of a command: the device skips the byte; the link still echoes it.
            if (echo_) Send(rest.first(1), {}, out);
            ++at;
            continue;
        }
        // A length of 0, or one longer than the buffered bytes, means more bytes are needed; the
        // partial request waits in pending_.
        if (*length == 0 || *length > rest.size()) break;
        Answer(rest.first(*length), out);
        at += *length;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

void StreamDevice::Answer(std::span<const std::uint8_t> request, std::vector<StreamChunk>& out) {
    ++exchanges_;
    const FaultKind fault = faults_.ForExchange(exchanges_);
    // The flag is set before replying, so the exchange that reaches disconnectAfter is still
    // answered. For example, disconnect@3 answers the third request and then takes nothing more.
    if (setup_.faults.disconnectAfter && exchanges_ >= *setup_.faults.disconnectAfter) unplugged_ = true;
    // The exchange is still counted, but nothing comes back: no echo and no reply.
    if (fault == FaultKind::NoEcho) return;
    if (echo_) Send(request, {}, out);
    // The device answers even under NoReply, so its state changes as if the reply had gone out.
    std::vector<std::uint8_t> reply = device_.Answer(request, fault == FaultKind::Refuse);
    switch (fault) {
        case FaultKind::NoReply:
            return;
        case FaultKind::Split: {
            // A 9-byte reply goes out as 4 bytes, then 5 bytes after 375 ms (250 × 3 / 2).
            const auto first = reply.size() / 2;
            Send(std::span(reply).first(first), {}, out);
            Send(std::span(reply).subspan(first), kHostReadTimeout * 3 / 2, out);
            return;
        }
        default:
            GarbleReply(fault, reply);
            break;
    }
    Send(reply, {}, out);
}

void StreamDevice::Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds pause,
                        std::vector<StreamChunk>& out) const {
    if (bytes.empty()) return;
    if (byteGap_.count() == 0) {
        out.push_back({pause, {bytes.begin(), bytes.end()}});
        return;
    }
    // The first byte keeps the caller's pause; each later byte waits byteGap_.
    for (std::size_t i = 0; i < bytes.size(); ++i) out.push_back({i == 0 ? pause : byteGap_, {bytes[i]}});
}

}  // namespace vt::emu
