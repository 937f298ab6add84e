/*
 * Emulates a USB-serial driver for the host code: EmulatorDriver offers FT_-named calls, records
 * each one with its arguments and status, and models when bytes cross the line on a virtual clock.
 * FT_OpenEx hands out an adapter pointer as the handle, and the setup calls store baud rate,
 * latency and read time-out on that adapter. FT_Write cuts the written bytes into device requests,
 * picks the device that answers and the fault for each exchange, and queues every reply byte with
 * its arrival time; FT_Read moves the clock (and, at real-time speed, the wall clock) forward to
 * those arrivals and hands the bytes over. Faults come either from a per-adapter UnitLine or from
 * the shared fault script, both keyed by a running exchange count. FT_Close writes the memory
 * dumps and the call record.
 */
#include "emulator/EmulatorDriver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/PreciseSleep.h"
#include "files/WholeFile.h"
#include "link/VDPModule.h"

namespace vt::emu {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// One USB frame carries a request from the host to the adapter.
constexpr nanoseconds kUsbFrame = milliseconds(1);
// A read time-out of 0 waits for ever; a split reply then pauses this long.
constexpr std::uint32_t kSplitPauseWithoutTimeoutMs = 250;
// Apart enough that no two adapters' units draw the same random faults.
constexpr std::uint64_t kUnitSeedStride = 1'000'003;
// A read that finds nothing once an adapter's units are all gone pauses this long on
// the wall clock at most: a hundred hellos a second, not millions.
constexpr milliseconds kIdlePause{10};
// What an emulated bridge of another maker calls itself (adapter=other).
constexpr std::string_view kOtherBridgeDescription = "USB Serial Bridge";

// Kinds missing from kAdapterKinds are reported with the other-maker bridge description.
std::string_view DescriptionOf(AdapterKindCode kind) {
    for (const auto& info : kAdapterKinds) {
        if (info.kind == kind) return info.description;
    }
    return kOtherBridgeDescription;
}

}  // namespace

// Serial numbers count from 1: adapter index 0 is "EMU1".
std::string EmulatorDriver::SerialOf(std::size_t index) { return "EMU" + std::to_string(index + 1); }

// Prints name("text", arg, arg) -> status, with the quoted text only when it is non-empty.
std::ostream& operator<<(std::ostream& out, const RecordedCall& call) {
    out << call.name << '(';
    const char* separator = "";
    if (!call.text.empty()) {
        out << '"' << call.text << '"';
        separator = ", ";
    }
    for (const auto arg : call.args) {
        out << separator << arg;
        separator = ", ";
    }
    return out << ") -> " << call.status;
}

EmulatorDriver::EmulatorDriver(EmulatorSetup setup)
    : setup_(std::move(setup)),
      device_(setup_.device),
      faults_(setup_.faults, setup_.seed),
      wallStart_(std::chrono::steady_clock::now()) {
    // The emulated bytes arrive when the link model says; a late wake-up would be
    // charged to the host.
    if (setup_.speed == EmulatorSpeed::RealTime) platform::PrepareForPreciseSleeps();
    // Every emulator of the process counts its plug-ins from the first one's start.
    if (!setup_.plugClock) setup_.plugClock = SinceFirstEmulator;
    setup_.plugClock();
    for (std::size_t i = 0; i < setup_.adapters.size(); ++i) {
        adapters_.push_back(std::make_unique<Adapter>());
        adapters_.back()->kind = setup_.adapters[i];
        // Adapters beyond the end of adapterAccess keep the access an Adapter has by default.
        if (i < setup_.adapterAccess.size()) adapters_.back()->access = setup_.adapterAccess[i];
    }
    // One units entry is shared by every adapter; otherwise entry i belongs to adapter i and .at()
    // throws if there are fewer entries than adapters. With no units, lines_ stays empty and every
    // adapter talks to the single device_.
    for (std::size_t i = 0; !setup_.units.empty() && i < adapters_.size(); ++i) {
        const auto& specs = setup_.units.size() == 1 ? setup_.units.front() : setup_.units.at(i);
        // Each line gets its own seed and a callback that dumps the memory of a unit as it leaves;
        // only the first failure message is kept until the next close reports it.
        lines_.emplace_back(specs, setup_.seed + kUnitSeedStride * i,
                            [this, i](std::size_t number, const std::vector<std::uint8_t>& memory) {
                                if (auto why = WriteUnitDump(i, number, memory); unitDumpFailure_.empty()) {
                                    unitDumpFailure_ = std::move(why);
                                }
                            });
    }
}

// lines_[i] pairs with adapters_[i]; an adapter with no line at its index gets nullptr.
UnitLine* EmulatorDriver::LineOf(const Adapter& a) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (adapters_[i].get() == &a) return &lines_[i];
    }
    return nullptr;
}

std::vector<UnitSnapshot> EmulatorDriver::Units(std::size_t index) const {
    return index < lines_.size() ? lines_[index].Snapshots() : std::vector<UnitSnapshot>{};
}

// A run that called the driver and never closed an adapter (an open that failed) still
// leaves its record: it shows what was asked. A run that called nothing leaves none.
EmulatorDriver::~EmulatorDriver() {
    if (!closeFilesWritten_ && !calls_.empty() && !setup_.callsPath.empty()) WriteCallRecord();
}

std::optional<std::size_t> EmulatorDriver::PlugSpanOf(std::size_t index) const {
    const auto plan = setup_.plugs.find(index);
    // An adapter without a plug plan counts as plugged in span 0 from the start; callers treat
    // nullopt as not plugged in at this moment.
    if (plan == setup_.plugs.end()) return 0;
    return PlugSpanAt(plan->second, setup_.plugClock());
}

bool EmulatorDriver::Pulled(const Adapter& a) const {
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        // Comparing with the span stored at open means that once an adapter is pulled and plugged
        // in again, its old handle still fails.
        if (adapters_[i].get() == &a) return PlugSpanOf(i) != a.plugSpan;
    }
    return false;
}

std::vector<AdapterListing> EmulatorDriver::ListAdapters() {
    std::vector<AdapterListing> listing;
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        const Adapter& a = *adapters_[i];
        if (a.unplugged || !PlugSpanOf(i)) continue;
        // An open adapter is listed as in use, and only free adapters get FT_OK as their status.
        const AdapterAccess access = a.open ? AdapterAccess::InUse : a.access;
        listing.push_back({std::string(DescriptionOf(a.kind)), SerialOf(i),
                           access == AdapterAccess::Free ? FT_OK : FT_DEVICE_NOT_OPENED, {}, access});
    }
    return listing;
}

bool EmulatorDriver::IsOpen() const {
    return std::any_of(adapters_.begin(), adapters_.end(), [](const auto& a) { return a->open; });
}

AdapterKindCode EmulatorDriver::OpenKind() const {
    for (const auto& a : adapters_) {
        if (a->open) return a->kind;
    }
    return kNoAdapter;
}

bool EmulatorDriver::IsUnplugged() const {
    return std::any_of(adapters_.begin(), adapters_.end(), [](const auto& a) { return a->unplugged; });
}

std::size_t EmulatorDriver::QueuedReplyBytes() const {
    std::size_t n = 0;
    for (const auto& a : adapters_) n += a->toHost.size();
    return n;
}

void EmulatorDriver::LeaveOutOldCalls() {
    const bool marked = callsLeftOut_ > 0;
    // Keeps the first kFirstCallsKept calls and the marker slot, then erases the older half of the
    // rest: with 100 calls after the head and marker, the oldest 50 go and the marker's count
    // grows by 50.
    const auto latest = calls_.begin() + static_cast<std::ptrdiff_t>(kFirstCallsKept + (marked ? 1 : 0));
    const auto dropped = (calls_.end() - latest) / 2;
    calls_.erase(latest, latest + dropped);
    callsLeftOut_ += static_cast<std::uint64_t>(dropped);
    RecordedCall marker{"...", {}, std::to_string(callsLeftOut_) + " calls left out", {}, 0, FT_OK};
    if (marked) {
        calls_[kFirstCallsKept] = std::move(marker);
    } else {
        calls_.insert(calls_.begin() + static_cast<std::ptrdiff_t>(kFirstCallsKept), std::move(marker));
    }
}

// The returned index points at the new call and stays valid until the next Record, which may erase
// or shift entries.
std::size_t EmulatorDriver::Record(std::string name, std::vector<std::uint32_t> args) {
    // With keepCalls_ off, only the call being made is held, at index 0.
    if (!keepCalls_) calls_.clear();
    if (calls_.size() >= kCallsKept) LeaveOutOldCalls();
    calls_.push_back({std::move(name), std::move(args), {}, {}, 0, FT_OK});
    return calls_.size() - 1;
}

FtStatus EmulatorDriver::Finish(std::size_t call, FtStatus status) {
    calls_[call].status = status;
    return status;
}

// Order of checks: the handle must name an open adapter, then the adapter must still be present,
// and only then may a scripted failure for this call name apply.
FtStatus EmulatorDriver::Admit(FtHandle h, std::size_t call, Adapter*& adapter) {
    adapter = nullptr;
    for (const auto& a : adapters_) {
        if (a.get() == h && a->open) adapter = a.get();
    }
    if (adapter == nullptr) return FT_INVALID_HANDLE;
    const std::string& name = calls_[call].name;
    const auto& script = faults_.Script();
    // After the last answered exchange the host may still read its reply; any other
    // call finds the adapter gone.
    const UnitLine* line = LineOf(*adapter);
    const bool unplugNow = (script.disconnectAfter && exchanges_ >= *script.disconnectAfter) ||
                           (line != nullptr && line->AdapterUnplugged());
    // FT_Read is exempt, so the host can still drain the reply to the last answered exchange
    // before the adapter counts as gone.
    if (unplugNow && name != "FT_Read") adapter->unplugged = true;
    // Once set, unplugged stays set until a new open resets the adapter.
    if (adapter->unplugged || Pulled(*adapter)) return FT_IO_ERROR;
    if (const auto it = script.failingCalls.find(name); it != script.failingCalls.end()) return it->second;
    return FT_OK;
}

FtStatus EmulatorDriver::SetUp(FtHandle h, std::string name, std::vector<std::uint32_t> args,
                               void (*apply)(Adapter&, const std::vector<std::uint32_t>&)) {
    const auto call = Record(std::move(name), std::move(args));
    Adapter* a = nullptr;
    const FtStatus status = Admit(h, call, a);
    if (status == FT_OK) apply(*a, calls_[call].args);
    return Finish(call, status);
}

FtStatus EmulatorDriver::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept {
    const auto call = Record("FT_OpenEx", {flags});
    calls_[call].text = arg != nullptr ? arg : "";
    // A scripted open failure is checked before the flags, so it applies to any well-formed open.
    if (arg == nullptr || handle == nullptr) return Finish(call, FT_INVALID_PARAMETER);
    const auto& failing = faults_.Script().failingCalls;
    if (const auto it = failing.find("FT_OpenEx"); it != failing.end()) return Finish(call, it->second);
    if (flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_SERIAL_NUMBER) return Finish(call, FT_INVALID_PARAMETER);

    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        const auto& a = adapters_[i];
        const std::string name = flags == FT_OPEN_BY_SERIAL_NUMBER ? SerialOf(i) : std::string(DescriptionOf(a->kind));
        const auto plugSpan = PlugSpanOf(i);
        // The first plugged-in adapter whose description or serial equals the argument is taken;
        // with two adapters of one kind, opening by description picks the lower index.
        if (a->unplugged || !plugSpan || name != arg) continue;
        if (a->open || a->access != AdapterAccess::Free) return Finish(call, FT_DEVICE_NOT_OPENED);
        const AdapterKindCode kind = a->kind;
        *a = Adapter{};
        a->kind = kind;
        a->open = true;
        a->plugSpan = *plugSpan;
        *handle = a.get();
        return Finish(call, FT_OK);
    }
    return Finish(call, FT_DEVICE_NOT_FOUND);
}

FtStatus EmulatorDriver::FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept {
    const auto call = Record("FT_GetDeviceInfo", {});
    description.clear();
    serial.clear();
    Adapter* a = nullptr;
    const FtStatus status = Admit(h, call, a);
    if (status != FT_OK) return Finish(call, status);
    for (std::size_t i = 0; i < adapters_.size(); ++i) {
        if (adapters_[i].get() != a) continue;
        description = DescriptionOf(a->kind);
        serial = SerialOf(i);
    }
    return Finish(call, FT_OK);
}

FtStatus EmulatorDriver::FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept {
    const auto call = Record("FT_SetBitMode", {mask, mode});
    Adapter* a = nullptr;
    const FtStatus status = Admit(h, call, a);
    if (status != FT_OK) return Finish(call, status);
    // CBUS bit-bang: the high nibble makes pins outputs, the low nibble sets their levels.
    // Mode 0 returns every pin to an input.
    if (mode == FT_BITMODE_CBUS_BITBANG || mode == 0) {
        PinLevel level = PinLevel::Input;
        // Mask 0x44 drives the pin high, 0x40 drives it low, and 0x04 without 0x40 leaves it an
        // input; each change is logged with the time and adapter kind.
        if (mode != 0 && (mask & 0x40) != 0) level = (mask & 0x04) != 0 ? PinLevel::High : PinLevel::Low;
        pinSteps_.push_back({now_, a->kind, level});
    }
    return Finish(call, FT_OK);
}

FtStatus EmulatorDriver::FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept {
    // A zero baud rate is recorded and admitted but rejected, so Adapter::baud, which ByteTime
    // divides by, is never set to 0.
    if (baud == 0) {
        const auto call = Record("FT_SetBaudRate", {baud});
        Adapter* a = nullptr;
        const FtStatus status = Admit(h, call, a);
        return Finish(call, status != FT_OK ? status : FT_INVALID_BAUD_RATE);
    }
    return SetUp(h, "FT_SetBaudRate", {baud}, [](Adapter& a, const auto& args) { a.baud = args[0]; });
}

FtStatus EmulatorDriver::FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon,
                                           std::uint8_t xoff) noexcept {
    // Flow control is recorded and admitted but changes nothing on the adapter; the same holds for
    // USB parameters, data characteristics and special characters.
    return SetUp(h, "FT_SetFlowControl", {flow, xon, xoff}, [](Adapter&, const auto&) {});
}

FtStatus EmulatorDriver::FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept {
    return SetUp(h, "FT_SetLatencyTimer", {ms}, [](Adapter& a, const auto& args) { a.latencyMs = args[0]; });
}

FtStatus EmulatorDriver::FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept {
    return SetUp(h, "FT_SetUSBParameters", {inSize, outSize}, [](Adapter&, const auto&) {});
}

FtStatus EmulatorDriver::FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                   std::uint8_t parity) noexcept {
    return SetUp(h, "FT_SetDataCharacteristics", {wordLength, stopBits, parity}, [](Adapter&, const auto&) {});
}

FtStatus EmulatorDriver::FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                     std::uint8_t errorChar, std::uint8_t errorEnabled) noexcept {
    return SetUp(h, "FT_SetChars", {eventChar, eventEnabled, errorChar, errorEnabled}, [](Adapter&, const auto&) {});
}

FtStatus EmulatorDriver::FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept {
    // Only the read time-out is kept; the write time-out is only recorded.
    return SetUp(h, "FT_SetTimeouts", {readMs, writeMs},
                 [](Adapter& a, const auto& args) { a.readTimeoutMs = args[0]; });
}

nanoseconds EmulatorDriver::ByteTime(const Adapter& a) const {
    // 10 bits a byte: start bit, 8 data bits, stop bit.
    return nanoseconds(10'000'000'000LL / a.baud);
}

void EmulatorDriver::Queue(Adapter& a, std::span<const std::uint8_t> bytes, nanoseconds sentAt, bool ioErrorAtEnd) {
    if (bytes.empty()) return;
    // All bytes of one call share one arrival time: 13 bytes at 9600 baud with a 16 ms latency
    // arrive about 13.5 ms + 16 ms after sentAt.
    nanoseconds arrival = sentAt + static_cast<std::int64_t>(bytes.size()) * ByteTime(a) + milliseconds(a.latencyMs);
    // The line is first in, first out.
    if (!a.toHost.empty()) arrival = std::max(arrival, a.toHost.back().arrival);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only the last byte carries the I/O error, so FT_Read reports it once the whole reply has
        // been taken.
        a.toHost.push_back({bytes[i], arrival, ioErrorAtEnd && i + 1 == bytes.size()});
    }
}

void EmulatorDriver::Deliver(Adapter& a, std::span<const std::uint8_t> request, nanoseconds receivedAt,
                             FaultKind fault, EmulatedDevice* device) {
    if (device == nullptr) return;  // no unit on the adapter: nobody answers
    // The device acts on the request even when the reply is then dropped, so a write can land in
    // memory while the host sees no answer.
    std::vector<std::uint8_t> reply = device->Answer(request, fault == FaultKind::Refuse);
    if (UnitLine* line = LineOf(a)) line->Answered(request, receivedAt);
    const nanoseconds wire = static_cast<std::int64_t>(request.size() + reply.size()) * ByteTime(a);
    wireTime_ += wire;
    // lowerBound_ adds a USB frame and the latency on top of the wire time for each answered
    // exchange.
    lowerBound_ += wire + kUsbFrame + milliseconds(a.latencyMs);
    switch (fault) {
        case FaultKind::NoReply:
        case FaultKind::NoEcho:
            return;
        case FaultKind::Split: {
            // A split reply sends its first half on time and the rest 1.5 read time-outs later: a
            // 12-byte reply with a 100 ms time-out gives 6 bytes now and 6 bytes 150 ms later, so
            // a read waiting for the whole reply times out first; with no time-out the gap is 375
            // ms.
            const std::size_t first = reply.size() / 2;
            const std::uint32_t timeoutMs = a.readTimeoutMs != 0 ? a.readTimeoutMs : kSplitPauseWithoutTimeoutMs;
            Queue(a, std::span(reply).first(first), receivedAt, false);
            Queue(a, std::span(reply).subspan(first), receivedAt + milliseconds(timeoutMs * 3 / 2), false);
            return;
        }
        default:
            // Other faults alter the reply bytes in place, and the reply is then queued like a
            // normal one, with IoError marking its last byte.
            GarbleReply(fault, reply);
            break;
    }
    Queue(a, reply, receivedAt, fault == FaultKind::IoError);
}

FtStatus EmulatorDriver::FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                                  std::uint32_t* written) noexcept {
    const auto call = Record("FT_Write", {count});
    // The bytes are recorded before admission, so a rejected write still shows what was sent.
    if (buffer != nullptr) calls_[call].data.assign(buffer, buffer + count);
    Adapter* a = nullptr;
    if (const FtStatus status = Admit(h, call, a); status != FT_OK) return Finish(call, status);
    if ((buffer == nullptr && count > 0) || written == nullptr) return Finish(call, FT_INVALID_PARAMETER);
    *written = 0;
    FollowWallClock();

    // Cut the bytes into whole requests; bytes that start no command are skipped.
    std::vector<std::uint8_t> pending = a->toDevice;
    const std::size_t before = pending.size();
    pending.insert(pending.end(), buffer, buffer + count);
    struct Request {
        std::size_t begin, end;
        FaultKind fault;
        EmulatedDevice* device;
    };
    // Every byte of this write starts crossing the line one USB frame after the call.
    const nanoseconds onLine = now_ + kUsbFrame;
    UnitLine* line = LineOf(*a);
    std::vector<Request> requests;
    std::size_t at = 0;
    while (at < pending.size()) {
        const auto length = device_.RequestLength(std::span(pending).subspan(at));
        if (!length) {
            ++at;
            continue;
        }
        // An unfinished request ends the framing; its bytes stay in toDevice for the next write.
        if (*length == 0 || at + *length > pending.size()) break;
        Request r{at, at + *length, FaultKind::None, &device_};
        if (line != nullptr) {
            // The request is complete once its last byte has crossed the line.
            const auto sentBytes = static_cast<std::int64_t>(r.end - before);
            // Whichever unit is present when the last byte arrives answers; with none, no fault is
            // drawn and nobody replies.
            r.device = line->UnitAt(onLine + sentBytes * ByteTime(*a));
            if (r.device != nullptr) r.fault = line->NextExchange();
        } else {
            // Without unit lines, the fault is looked up by the exchange number this request will
            // get: the first request of a write after 5 exchanges is exchange 6.
            r.fault = faults_.ForExchange(exchanges_ + 1 + requests.size());
        }
        requests.push_back(r);
        at += *length;
    }

    const bool lost = std::any_of(requests.begin(), requests.end(),
                                  [](const Request& r) { return r.fault == FaultKind::WriteFail; });
    // Exchanges are counted even when the write fails, so the fault script keeps moving forward.
    exchanges_ += static_cast<std::uint32_t>(requests.size());
    if (lost) return Finish(call, FT_IO_ERROR);  // nothing reaches the line

    const bool echoLost = std::any_of(requests.begin(), requests.end(),
                                      [](const Request& r) { return r.fault == FaultKind::NoEcho; });
    // A serial link echoes the whole buffer, including skipped bytes, at onLine unless any request
    // lost its echo; because the queue is first in, first out, the echo comes before any reply.
    if (a->kind == kSerialLink && !echoLost) Queue(*a, std::span(buffer, count), onLine, false);
    for (const auto& r : requests) {
        // The request is complete once its last byte has crossed the line.
        const auto sentBytes = static_cast<std::int64_t>(r.end - before);
        Deliver(*a, std::span(pending).subspan(r.begin, r.end - r.begin), onLine + sentBytes * ByteTime(*a), r.fault,
                r.device);
    }
    // Only the unframed tail is kept; skipped bytes before it are dropped.
    a->toDevice.assign(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
    *written = count;
    Finish(call, FT_OK);
    // Signals are raised for exchanges previous+1 up to exchanges_; a write with no whole request
    // raises none because first exceeds last. The call is finished first, so the record already
    // holds its status.
    RaiseScriptedSignals(exchanges_ + 1 - static_cast<std::uint32_t>(requests.size()), exchanges_);
    return FT_OK;
}

FtStatus EmulatorDriver::FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count,
                                 std::uint32_t* returned) noexcept {
    const auto call = Record("FT_Read", {count});
    Adapter* a = nullptr;
    if (const FtStatus status = Admit(h, call, a); status != FT_OK) return Finish(call, status);
    if ((buffer == nullptr && count > 0) || returned == nullptr) return Finish(call, FT_INVALID_PARAMETER);
    *returned = 0;
    FollowWallClock();

    auto& queue = a->toHost;
    const bool forever = a->readTimeoutMs == 0;
    const nanoseconds deadline = now_ + milliseconds(a->readTimeoutMs);
    nanoseconds until = now_;
    // When the count-th queued byte arrives by the deadline (or there is no time-out), the read
    // waits exactly until that byte arrives.
    if (count > 0 && queue.size() >= count && (forever || queue[count - 1].arrival <= deadline)) {
        until = std::max(now_, queue[count - 1].arrival);
    } else if (count > 0) {
        // Waits the whole time-out; without one, until the last byte on its way.
        until = forever ? std::max(now_, queue.empty() ? now_ : queue.back().arrival) : deadline;
    }
    WaitUntil(until);

    std::uint32_t n = 0;
    bool ioError = false;
    // After the wait, only bytes that have arrived by now_ are handed over, up to count, so a read
    // that reaches its deadline returns fewer.
    while (n < count && !queue.empty() && queue.front().arrival <= now_) {
        buffer[n++] = queue.front().value;
        ioError = ioError || queue.front().ioError;
        queue.pop_front();
    }
    *returned = n;
    calls_[call].returned = n;
    // An empty read with a time-out may also pause on the wall clock, so that host polling does
    // not spin once the units are gone.
    if (n == 0 && count > 0 && !forever) IdleOnTheWallClock(*a);
    return Finish(call, ioError ? FT_IO_ERROR : FT_OK);
}

FtStatus EmulatorDriver::FT_Purge(FtHandle h, std::uint32_t mask) noexcept {
    const auto call = Record("FT_Purge", {mask});
    Adapter* a = nullptr;
    if (const FtStatus status = Admit(h, call, a); status != FT_OK) return Finish(call, status);
    FollowWallClock();
    // purgefail@N fails the first purge made while exchange N is the next one.
    const std::uint32_t next = exchanges_ + 1;
    const auto& scripted = faults_.Script().perExchange;
    if (const auto it = scripted.find(next);
        it != scripted.end() && it->second == FaultKind::PurgeFail && failedPurgeBefore_ != next) {
        failedPurgeBefore_ = next;
        return Finish(call, FT_IO_ERROR);
    }
    if ((mask & FT_PURGE_RX) != 0) {
        // Bytes still on the line arrive after the purge.
        std::erase_if(a->toHost, [&](const QueuedByte& b) { return b.arrival <= now_; });
    }
    // Purging transmit drops any unfinished request that is waiting for more bytes.
    if ((mask & FT_PURGE_TX) != 0) a->toDevice.clear();
    return Finish(call, FT_OK);
}

FtStatus EmulatorDriver::FT_Close(FtHandle h) noexcept {
    const auto call = Record("FT_Close", {});
    Adapter* a = nullptr;
    for (const auto& candidate : adapters_) {
        if (candidate.get() == h && candidate->open) a = candidate.get();
    }
    if (a == nullptr) return Finish(call, FT_INVALID_HANDLE);
    const auto& failing = faults_.Script().failingCalls;
    // A scripted close failure does not apply to an unplugged adapter, so closing a pulled adapter
    // always frees it.
    if (const auto it = failing.find("FT_Close"); it != failing.end() && !a->unplugged) return Finish(call, it->second);
    a->open = false;
    // Closing drops all queued bytes, so nothing carries over to the next open.
    a->toHost.clear();
    a->toDevice.clear();
    Finish(call, FT_OK);
    // Files are written after Finish, so the call record includes this close with its FT_OK
    // status.
    WriteCloseFiles();
    return FT_OK;
}

void EmulatorDriver::IdleOnTheWallClock(const Adapter& a) {
    if (setup_.speed == EmulatorSpeed::RealTime) return;  // it waited already
    const UnitLine* line = LineOf(a);
    // The pause happens only once the adapter's line reports that it is over, and it is capped at
    // the read time-out and at kIdlePause.
    if (line == nullptr || !line->Over()) return;
    std::this_thread::sleep_for(std::min(milliseconds(a.readTimeoutMs), kIdlePause));
}

void EmulatorDriver::FollowWallClock() {
    if (setup_.speed != EmulatorSpeed::RealTime) return;
    // The virtual clock never moves back; at real-time speed it jumps forward to the elapsed wall
    // time so host delays count.
    now_ = std::max(now_, std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now() - wallStart_));
}

void EmulatorDriver::WaitUntil(nanoseconds target) {
    // Waits for an instant already passed are recorded as zero.
    if (recordWaits_) waits_.push_back(std::max(nanoseconds(0), target - now_));
    now_ = std::max(now_, target);
    if (setup_.speed != EmulatorSpeed::RealTime) return;
    // Sleep to the absolute instant the bytes arrive: a relative sleep computed from a
    // fresh clock reading would wake later by the time spent computing it.
    platform::SleepUntil(wallStart_ + now_);
}

std::string EmulatorDriver::WriteCallRecord() const {
    std::ostringstream record;
    for (const auto& call : calls_) record << call << '\n';
    const std::string text = record.str();
    // Returns the message from ReplaceFileWhole, which callers treat as success when it is empty.
    return files::ReplaceFileWhole(setup_.callsPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

std::string UnitDumpPath(const std::string& dumpPath, const std::string& serial, std::size_t number) {
    const std::filesystem::path path(dumpPath);
    // For example, dump path "out/mem.bin", serial EMU2 and unit number 3 give
    // "out/mem-EMU2-3.bin".
    auto name = path.stem().string() + "-" + serial + "-" + std::to_string(number) + path.extension().string();
    return (path.parent_path() / name).string();
}

}  // namespace

void EmulatorDriver::NoteCloseFailure(std::string text) {
    // Only the first failure since the last close is kept; empty messages from successful writes
    // leave the slot empty.
    if (closeFailure_.empty()) closeFailure_ = std::move(text);
}

std::string EmulatorDriver::WriteUnitDump(std::size_t adapter, std::size_t number,
                                          const std::vector<std::uint8_t>& memory) const {
    if (setup_.dumpPath.empty()) return {};
    const auto path = UnitDumpPath(setup_.dumpPath, SerialOf(adapter), number);
    const auto why = files::ReplaceFileWhole(path, memory);
    return why.empty() ? why : "cannot write the memory dump to " + path + ": " + why;
}

void EmulatorDriver::WriteCloseFiles() {
    // A unit that could not be written as it left is told at the next close.
    closeFailure_ = std::exchange(unitDumpFailure_, {});
    closeFilesWritten_ = true;
    // The single-device dump goes to dumpPath itself only when there are no unit lines; otherwise
    // each unit present gets its own numbered file.
    if (!setup_.dumpPath.empty() && lines_.empty()) {
        if (const auto why = files::ReplaceFileWhole(setup_.dumpPath, device_.Memory()); !why.empty()) {
            NoteCloseFailure("cannot write the memory dump to " + setup_.dumpPath + ": " + why);
        }
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto* unit = lines_[i].Present()) NoteCloseFailure(WriteUnitDump(i, lines_[i].PresentNumber(), unit->Memory()));
    }
    if (!setup_.callsPath.empty()) {
        if (const auto why = WriteCallRecord(); !why.empty()) {
            NoteCloseFailure("cannot write the call record to " + setup_.callsPath + ": " + why);
        }
    }
}

void EmulatorDriver::RaiseScriptedSignals(std::uint32_t firstExchange, std::uint32_t lastExchange) {
    const auto& raised = faults_.Script().raisedSignals;
    // raised is ordered by exchange, so every signal scripted for an exchange in the range is
    // raised in exchange order.
    for (auto it = raised.lower_bound(firstExchange); it != raised.end() && it->first <= lastExchange; ++it) {
        std::raise(it->second);
    }
}

std::unique_ptr<EmulatorDriver> CreateEmulator(std::string_view setupText, EmulatorSpeed defaultSpeed,
                                               std::string& error) {
    // On a parse failure no emulator is created, and the parser's message is left in error.
    auto setup = ParseEmulatorSetup(setupText, defaultSpeed, error);
    if (!setup) return nullptr;
    return std::make_unique<EmulatorDriver>(std::move(*setup));
}

}  // namespace vt::emu
