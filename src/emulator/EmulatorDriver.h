#pragma once
// The emulator backend: USB adapters of the three kinds with one emulated device
// behind them, driven through the same interface as the real drivers.
//
// Time runs on a virtual clock. A byte costs 10 bits at the set baud rate; a request
// reaches the device 1 ms (one USB frame) after FT_Write plus its bytes' line time;
// reply bytes (and the serial link's echo) reach the host's queue after their line
// time plus the latency timer (16 ms until FT_SetLatencyTimer sets it, 2 ms as the
// updater sets it). FT_Read waits up to the read time-out for the bytes it asks for
// and returns FT_OK with what arrived by then. At speed instant a wait only moves the
// virtual clock, so nothing ever sleeps; at speed real the clock follows the wall
// clock and a wait really waits.
//
// Every driver call is recorded with its values. An adapter the set-up marks busy or
// denied is listed as such and never opens (FT_DEVICE_NOT_OPENED). The call record
// (calls=PATH) is written at each close, or when the driver goes after calls without
// a close. An unplugged adapter (fault disconnect@N) fails every call on its handle
// with FT_IO_ERROR except FT_Close, which releases the handle with FT_OK; it no longer
// opens (FT_DEVICE_NOT_FOUND) and is no longer listed. An adapter that plug= pulls out
// does the same until it is plugged in again; then it is listed again, and opens anew
// once the dead handle was closed.

#include <chrono>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/EmulatedDevice.h"
#include "emulator/EmulatorSetup.h"
#include "emulator/FaultScript.h"
#include "core/AdapterDriver.h"

namespace vt::emu {

// One driver call as the host made it: the description for FT_OpenEx, the values
// after the handle in `args` (FT_Write: the count, with the bytes in `data`; FT_Read:
// the count asked for, with the count returned in `returned`).
struct RecordedCall {
    std::string name;
    std::vector<std::uint32_t> args;
    std::string text;
    std::vector<std::uint8_t> data;
    std::uint32_t returned = 0;
    FtStatus status = FT_OK;

    // Name, description and values; status and data are compared separately.
    bool operator==(const RecordedCall& other) const {
        return name == other.name && text == other.text && args == other.args;
    }
};
std::ostream& operator<<(std::ostream& out, const RecordedCall& call);

enum class PinLevel { Input, Low, High };

// CBUS pin 2 as each successful FT_SetBitMode left it, with the virtual time.
struct PinStep {
    std::chrono::nanoseconds at;
    AdapterKindCode adapter;
    PinLevel level;
};

class EmulatorDriver final : public AdapterDriver {
public:
    explicit EmulatorDriver(EmulatorSetup setup);
    ~EmulatorDriver() override;
    // Adapters are known to the host by their addresses, and unit lines call back into
    // the driver: it stays where it was made.
    EmulatorDriver(const EmulatorDriver&) = delete;
    EmulatorDriver& operator=(const EmulatorDriver&) = delete;

    DriverCapabilities Capabilities() const override { return {.name = "emulator", .emulated = true}; }
    std::vector<AdapterListing> ListAdapters() override;

    // Opens by description or by serial number; the adapters' serials are EMU1, EMU2, ...
    // in the order the set-up lists them.
    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle* handle) noexcept override;
    FtStatus FT_GetDeviceInfo(FtHandle h, std::string& description, std::string& serial) noexcept override;
    FtStatus FT_SetBitMode(FtHandle h, std::uint8_t mask, std::uint8_t mode) noexcept override;
    FtStatus FT_SetBaudRate(FtHandle h, std::uint32_t baud) noexcept override;
    FtStatus FT_SetFlowControl(FtHandle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) noexcept override;
    FtStatus FT_SetLatencyTimer(FtHandle h, std::uint8_t ms) noexcept override;
    FtStatus FT_SetUSBParameters(FtHandle h, std::uint32_t inSize, std::uint32_t outSize) noexcept override;
    FtStatus FT_SetDataCharacteristics(FtHandle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                       std::uint8_t parity) noexcept override;
    FtStatus FT_SetChars(FtHandle h, std::uint8_t eventChar, std::uint8_t eventEnabled, std::uint8_t errorChar,
                         std::uint8_t errorEnabled) noexcept override;
    FtStatus FT_SetTimeouts(FtHandle h, std::uint32_t readMs, std::uint32_t writeMs) noexcept override;
    FtStatus FT_Write(FtHandle h, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override;
    FtStatus FT_Read(FtHandle h, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override;
    FtStatus FT_Purge(FtHandle h, std::uint32_t mask) noexcept override;
    FtStatus FT_Close(FtHandle h) noexcept override;

    // The serial number of the adapter at `index` in the set-up's list.
    static std::string SerialOf(std::size_t index);

    // Inspection, for tests and demos.
    const EmulatorSetup& Setup() const { return setup_; }
    // The calls made, in order. A long run keeps its first kFirstCallsKept calls and
    // its latest ones, kCallsKept in all, with one call named "..." between them that
    // says how many were left out: an idle station says hello for hours.
    static constexpr std::size_t kFirstCallsKept = 20'000;
    static constexpr std::size_t kCallsKept = 200'000;
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    // From now on, keeps only the call being made: for a process that neither writes
    // the record (calls=) nor inspects it. A full record is a few hundred bytes a call,
    // tens of megabytes once a long station run has filled it.
    void KeepNoCallRecord() {
        keepCalls_ = false;
        ClearCalls();
    }
    void ClearCalls() {
        calls_.clear();
        callsLeftOut_ = 0;
    }
    const std::vector<PinStep>& PinSteps() const { return pinSteps_; }
    bool IsOpen() const;
    AdapterKindCode OpenKind() const;  // kNoAdapter when none is open
    bool IsUnplugged() const;
    std::vector<std::uint8_t>& Memory() { return device_.Memory(); }
    const std::vector<std::uint8_t>& Memory() const { return device_.Memory(); }
    const EmulatedDevice& Device() const { return device_; }
    std::uint32_t ExchangeCount() const { return exchanges_; }
    std::chrono::nanoseconds VirtualTime() const { return now_; }
    // What the link allows at best for the exchanges so far: each exchange's request
    // and reply bytes at 10 bits a byte, plus its fixed latency (the USB frame that
    // carries the request and the latency timer that holds the reply). The serial
    // link's echo travels while the request does and adds nothing.
    std::chrono::nanoseconds ExchangeLowerBound() const { return lowerBound_; }
    // The bytes of those exchanges alone, at 10 bits a byte.
    std::chrono::nanoseconds WireTime() const { return wireTime_; }
    // The units that have been on the adapter at `index` (set-ups with units=), in
    // the order they came, the present one last.
    std::vector<UnitSnapshot> Units(std::size_t index) const;
    // From now on, keeps every wait of the link: how far each one moved the clock from
    // where the call found it. The benchmarks replay them as plain sleeps.
    void RecordWaits() { recordWaits_ = true; }
    const std::vector<std::chrono::nanoseconds>& Waits() const { return waits_; }
    // Reply bytes queued for the host, arrived or still on their way.
    std::size_t QueuedReplyBytes() const;
    // Set when dump=PATH or calls=PATH could not be written at the last close.
    std::string CloseFailure() const override { return closeFailure_; }

private:
    struct QueuedByte {
        std::uint8_t value;
        std::chrono::nanoseconds arrival;
        bool ioError;  // the read that returns this byte reports FT_IO_ERROR
    };
    struct Adapter {
        AdapterKindCode kind;
        AdapterAccess access = AdapterAccess::Free;  // not Free: it never opens
        bool open = false;
        bool unplugged = false;
        std::uint32_t baud = 9600;
        std::uint32_t latencyMs = 16;
        std::uint32_t readTimeoutMs = 0;  // 0: wait for ever
        std::size_t plugSpan = 0;  // the plug-in it was opened in; its handle dies with it
        std::deque<QueuedByte> toHost;
        std::vector<std::uint8_t> toDevice;  // request bytes not yet a whole request
    };

    // Appends a call to the record and returns its index.
    std::size_t Record(std::string name, std::vector<std::uint32_t> args);
    // Makes room in a full record: the older half of the latest calls goes.
    void LeaveOutOldCalls();
    FtStatus Finish(std::size_t call, FtStatus status);
    // Checks the handle, the unplug and the named call's scripted failure; FT_OK when
    // the call may go ahead.
    FtStatus Admit(FtHandle h, std::size_t call, Adapter*& adapter);
    FtStatus SetUp(FtHandle h, std::string name, std::vector<std::uint32_t> args,
                   void (*apply)(Adapter&, const std::vector<std::uint32_t>&));
    std::chrono::nanoseconds ByteTime(const Adapter& a) const;
    // Puts bytes the adapter sends at `sentAt` on their way to the host.
    void Queue(Adapter& a, std::span<const std::uint8_t> bytes, std::chrono::nanoseconds sentAt, bool ioErrorAtEnd);
    void Deliver(Adapter& a, std::span<const std::uint8_t> request, std::chrono::nanoseconds receivedAt,
                 FaultKind fault, EmulatedDevice* device);
    // Which plug-in of the adapter at `index` is on now; nullopt while it is unplugged.
    std::optional<std::size_t> PlugSpanOf(std::size_t index) const;
    // Whether the plug-in an open adapter was opened in is over.
    bool Pulled(const Adapter& a) const;
    // The units of adapter `a`; nullptr without units=.
    UnitLine* LineOf(const Adapter& a);
    void FollowWallClock();
    // At instant speed, a read that found nothing on an adapter whose units are all
    // gone pauses on the wall clock: a host waiting there for the next unit would
    // otherwise spin through virtual time, hello after hello, for ever.
    void IdleOnTheWallClock(const Adapter& a);
    void WaitUntil(std::chrono::nanoseconds target);
    // Writes the memory dump and the call record the set-up asks for.
    void WriteCloseFiles();
    // With units=, dump=PATH names one file per unit, PATH with "-SERIAL-N" before
    // its extension, written as the unit leaves (and at a close while it is there).
    // Empty, or why the file could not be written.
    std::string WriteUnitDump(std::size_t adapter, std::size_t number, const std::vector<std::uint8_t>& memory) const;
    // Keeps the first failure of a close.
    void NoteCloseFailure(std::string text);
    // Writes the record of driver calls to calls=PATH; empty, or why it could not.
    std::string WriteCallRecord() const;
    void RaiseScriptedSignals(std::uint32_t firstExchange, std::uint32_t lastExchange);

    EmulatorSetup setup_;
    EmulatedDevice device_;
    FaultPlan faults_;
    std::vector<std::unique_ptr<Adapter>> adapters_;
    std::vector<UnitLine> lines_;  // one per adapter with units=, else none
    std::vector<RecordedCall> calls_;
    std::uint64_t callsLeftOut_ = 0;
    bool keepCalls_ = true;
    std::vector<PinStep> pinSteps_;
    std::chrono::nanoseconds now_{0};
    std::chrono::steady_clock::time_point wallStart_;
    std::uint32_t exchanges_ = 0;
    std::chrono::nanoseconds lowerBound_{0};
    std::chrono::nanoseconds wireTime_{0};
    std::uint32_t failedPurgeBefore_ = 0;
    std::string closeFailure_;
    std::string unitDumpFailure_;  // the first unit since the last close that could not be written
    bool recordWaits_ = false;
    std::vector<std::chrono::nanoseconds> waits_;
    bool closeFilesWritten_ = false;
};

// Builds an emulator from its text form; nullptr and a one-line message naming the
// offending pair on bad input. `defaultSpeed` applies unless the text says speed=.
std::unique_ptr<EmulatorDriver> CreateEmulator(std::string_view setupText, EmulatorSpeed defaultSpeed,
                                               std::string& error);

}  // namespace vt::emu
