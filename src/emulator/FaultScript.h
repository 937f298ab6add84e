#pragma once
// The faults an emulated set-up injects: per exchange (one complete request received
// by the device, counted from 1), at random with a seeded rate, a disconnection after
// a number of exchanges, and driver calls that fail by name.

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/AdapterDriver.h"

namespace vt::emu {

enum class FaultKind {
    None,
    NoReply,    // the device stays silent
    NoEcho,     // nothing comes back at all, not even the serial link's echo
    Short,      // only the first half of the reply is sent
    Split,      // first half at once, the rest 1.5 read time-outs later
    Corrupt,    // the byte at offset 2 (offset 1 of a 2-byte reply) is inverted
    BitFlip,    // the lowest bit of that byte is flipped: the smallest change a line makes
    Checksum,   // a memory read's checksum byte is inverted
    Echo,       // the reply's first byte is altered ("RM" -> "rM")
    Refuse,     // a memory write is acknowledged with 0 and not stored
    IoError,    // the read that completes the reply returns FT_IO_ERROR with its bytes
    WriteFail,  // FT_Write of the request fails with FT_IO_ERROR; the request is lost
    PurgeFail,  // the first purge made before this exchange fails with FT_IO_ERROR
};

std::string_view FaultName(FaultKind kind);
std::optional<FaultKind> FaultByName(std::string_view name);

// The kinds a random fault is drawn from unless the script names others.
const std::vector<FaultKind>& DefaultRandomFaults();

struct FaultScript {
    std::map<std::uint32_t, FaultKind> perExchange;
    double randomRate = 0;  // 0 to 1, the chance that an exchange gets a random fault
    std::vector<FaultKind> randomKinds = DefaultRandomFaults();
    std::optional<std::uint32_t> disconnectAfter;
    std::map<std::string, FtStatus> failingCalls;  // every call of that name fails
    // Signals raised in the process running the emulator once the device has received
    // that exchange's request, as a user or the system would send them mid-flash.
    std::map<std::uint32_t, int> raisedSignals;

    bool operator==(const FaultScript&) const = default;
};

// Parses the value of faults=; items are separated by ';':
//   KIND@N          fault KIND on exchange N       (noreply@3)
//   KIND@N-M        on every exchange from N to M  (refuse@5-60)
//   disconnect@N    the adapter is unplugged after exchange N
//   random@RATE     each exchange gets a fault with chance RATE (0 to 1)
//   random@RATE:K+K ... drawn from the kinds listed
//   fail@CALL[:S]   every call named CALL returns status S (default 4)
//   signal@N:NAME   signal NAME (INT, TERM, HUP, PIPE, STOP) raised on exchange N
// False and a message naming the bad item otherwise.
bool ParseFaultScript(std::string_view text, FaultScript& script, std::string& error);

// Alters a device reply as `fault` says for the faults that change its bytes (short,
// corrupt, bitflip, checksum, echo); the others leave it as it is.
void GarbleReply(FaultKind fault, std::vector<std::uint8_t>& reply);

// Decides the fault of each exchange; random draws are reproducible from the seed.
class FaultPlan {
public:
    FaultPlan(FaultScript script, std::uint64_t seed);

    // The fault of exchange `number`; draws once per call, so call it once per exchange.
    FaultKind ForExchange(std::uint32_t number);
    const FaultScript& Script() const { return script_; }

private:
    FaultScript script_;
    std::mt19937_64 random_;
};

}  // namespace vt::emu
