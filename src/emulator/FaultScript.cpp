/*
 * Turns the faults= text into a FaultScript and decides, exchange by exchange, which fault the
 * emulator injects. ParseFaultScript splits the text at ';' and gives each item to ParseItem,
 * which routes it by the word before '@' to the disconnect, random, signal, fail or per-exchange
 * branch. The caller's script is replaced only when every item parsed. FaultPlan then keeps that
 * script with a seeded generator and answers for each exchange in turn through ForExchange,
 * scripted faults first. GarbleReply changes a reply's bytes for the kinds that alter them.
 */
#include "emulator/FaultScript.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "emulator/TextForm.h"

namespace vt::emu {
namespace {

// The names a script may use; None has no entry, so FaultName answers "none" for it and
// FaultByName can never return it.
constexpr std::array<std::pair<FaultKind, std::string_view>, 12> kNames{{
    {FaultKind::NoReply, "noreply"},
    {FaultKind::NoEcho, "noecho"},
    {FaultKind::Short, "short"},
    {FaultKind::Split, "split"},
    {FaultKind::Corrupt, "corrupt"},
    {FaultKind::BitFlip, "bitflip"},
    {FaultKind::Checksum, "checksum"},
    {FaultKind::Echo, "echo"},
    {FaultKind::Refuse, "refuse"},
    {FaultKind::IoError, "ioerror"},
    {FaultKind::WriteFail, "writefail"},
    {FaultKind::PurgeFail, "purgefail"},
}};

// The only driver calls fail@ accepts; the name must match one of these exactly, case included.
constexpr std::array<std::string_view, 14> kCallNames{
    "FT_OpenEx",  "FT_SetBitMode", "FT_SetBaudRate", "FT_SetFlowControl", "FT_SetLatencyTimer",
    "FT_SetUSBParameters", "FT_SetDataCharacteristics", "FT_SetChars", "FT_SetTimeouts",
    "FT_Write", "FT_Read", "FT_Purge", "FT_Close", "FT_GetDeviceInfo",
};

// Cap on the distinct exchanges in perExchange over all items together, checked in ParseItem as
// each exchange is added.
constexpr std::size_t kMaxScriptedExchanges = 1'000'000;

#if defined(_WIN32)
// Windows stops a console program with console control events, not signals, and has
// no hang-up, broken-pipe or stop signal: a raised SIGINT would only reach the C
// library's handler, never the program's stop request. Such a set-up is refused
// rather than run as something it is not.
bool ParseSignal(std::string_view, FaultScript&, std::string& why) {
    why = "signal@N:NAME is not available on Windows, which has no signals to raise";
    return false;
}
#else
constexpr std::array<std::pair<std::string_view, int>, 5> kSignals{{
    {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"PIPE", SIGPIPE}, {"STOP", SIGSTOP},
}};

// Reads N:NAME. N must be 1 or more, and NAME must be one of kSignals; a missing colon leaves NAME
// empty, which matches none. A later item for the same N replaces its signal. Example: "3:TERM"
// stores SIGTERM under exchange 3.
bool ParseSignal(std::string_view where, FaultScript& script, std::string& why) {
    const auto colon = where.find(':');
    const auto n = text::ParseNumber(where.substr(0, colon), UINT32_MAX);
    const auto name = colon == std::string_view::npos ? std::string_view{} : where.substr(colon + 1);
    const auto known = std::find_if(kSignals.begin(), kSignals.end(), [&](const auto& s) { return s.first == name; });
    if (!n || *n == 0 || known == kSignals.end()) {
        why = "expected signal@N:NAME, NAME one of INT, TERM, HUP, PIPE, STOP";
        return false;
    }
    script.raisedSignals[static_cast<std::uint32_t>(*n)] = known->second;
    return true;
}
#endif

// A rate between 0 and 1 in plain decimal notation ("0.05", "1", ".5").
std::optional<double> ParseRate(std::string_view s) {
    // Only digits and dots pass, so signs, exponents and hex forms that strtod would take are
    // refused. strtod must then use up the whole copy, which rejects "0.5.1" and a lone ".".
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string_view::npos) return std::nullopt;
    // strtod needs a terminated string, which a string_view does not give.
    const std::string copy(s);
    char* end = nullptr;
    const double rate = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || rate < 0 || rate > 1) return std::nullopt;
    return rate;
}

// Parses one item into `script` and returns false with the reason in `why`. Items are applied in
// order, so a later item can overwrite what an earlier one set.
bool ParseItem(std::string_view item, FaultScript& script, std::string& why) {
    const auto at = item.find('@');
    if (at == std::string_view::npos) {
        why = "expected KIND@EXCHANGE";
        return false;
    }
    const std::string_view kind = item.substr(0, at);
    const std::string_view where = item.substr(at + 1);

    if (kind == "disconnect") {
        const auto n = text::ParseNumber(where, UINT32_MAX);
        if (!n) {
            why = "expected disconnect@N";
            return false;
        }
        // A later disconnect@ replaces an earlier one; 0 is accepted here.
        script.disconnectAfter = static_cast<std::uint32_t>(*n);
        return true;
    }
    if (kind == "random") {
        const auto colon = where.find(':');
        const auto rate = ParseRate(where.substr(0, colon));
        if (!rate) {
            why = "the rate must be a number from 0 to 1";
            return false;
        }
        script.randomRate = *rate;
        // Without a colon the kinds stay as they were: the defaults, or those an earlier random
        // item listed. With a colon the list replaces them, and PurgeFail cannot be drawn at
        // random.
        if (colon != std::string_view::npos) {
            script.randomKinds.clear();
            for (const auto name : text::Split(where.substr(colon + 1), '+')) {
                const auto k = FaultByName(name);
                if (!k || *k == FaultKind::PurgeFail) {
                    why = "unknown fault kind \"" + std::string(name) + "\" for random faults";
                    return false;
                }
                script.randomKinds.push_back(*k);
            }
        }
        return true;
    }
    if (kind == "signal") return ParseSignal(where, script, why);
    if (kind == "fail") {
        const auto colon = where.find(':');
        const std::string call(where.substr(0, colon));
        if (std::find(kCallNames.begin(), kCallNames.end(), call) == kCallNames.end()) {
            why = "unknown driver call \"" + call + "\"";
            return false;
        }
        // A bare fail@CALL uses FT_IO_ERROR; an explicit status must be non-zero.
        FtStatus status = FT_IO_ERROR;
        if (colon != std::string_view::npos) {
            const auto s = text::ParseNumber(where.substr(colon + 1), UINT32_MAX);
            if (!s || *s == 0) {
                why = "the status must be a non-zero number";
                return false;
            }
            status = static_cast<FtStatus>(*s);
        }
        // Keyed by the call's name, so naming the same call again replaces its status.
        script.failingCalls[call] = status;
        return true;
    }

    const auto k = FaultByName(kind);
    if (!k) {
        why = "unknown fault kind \"" + std::string(kind) + "\"";
        return false;
    }
    // Example: "refuse@5-7" gives first 5 and last 7 and marks exchanges 5, 6 and 7, while
    // "refuse@5" makes last equal first. A span of more than 1000001 exchanges is refused before
    // the loop.
    const auto dash = where.find('-');
    const auto first = text::ParseNumber(where.substr(0, dash), UINT32_MAX);
    const auto last = dash == std::string_view::npos ? first : text::ParseNumber(where.substr(dash + 1), UINT32_MAX);
    if (!first || !last || *first == 0 || *last < *first || *last - *first > 1'000'000) {
        why = "exchanges are counted from 1: expected N or N-M";
        return false;
    }
    // Overlapping items overwrite the same keys, so the map's size counts distinct exchanges
    // across all items.
    for (auto n = *first; n <= *last; ++n) {
        script.perExchange[static_cast<std::uint32_t>(n)] = *k;
        // Every scripted exchange takes memory; many ranges must not take it all.
        if (script.perExchange.size() > kMaxScriptedExchanges) {
            why = "at most 1000000 exchanges can have a scripted fault";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string_view FaultName(FaultKind kind) {
    for (const auto& [k, name] : kNames) {
        if (k == kind) return name;
    }
    return "none";
}

std::optional<FaultKind> FaultByName(std::string_view name) {
    for (const auto& [k, n] : kNames) {
        if (n == name) return k;
    }
    return std::nullopt;
}

// Changes the bytes in place and leaves an empty reply alone. Example: Short on 5 bytes keeps 2.
// Corrupt inverts byte 1 of a 2-byte reply and byte 2 of a longer one.
void GarbleReply(FaultKind fault, std::vector<std::uint8_t>& reply) {
    if (reply.empty()) return;
    switch (fault) {
        case FaultKind::Short:
            reply.resize(reply.size() / 2);
            break;
        case FaultKind::Corrupt:
            reply[std::min<std::size_t>(2, reply.size() - 1)] ^= 0xFF;
            break;
        case FaultKind::BitFlip:
            reply[std::min<std::size_t>(2, reply.size() - 1)] ^= 0x01;
            break;
        case FaultKind::Checksum:
            // Only replies that start with 'R' are touched; the byte before the last is inverted.
            if (reply[0] == 'R') reply[reply.size() - 2] ^= 0xFF;
            break;
        case FaultKind::Echo:
            reply[0] ^= 0x20;
            break;
        default:
            break;
    }
}

// Built once on first use and shared. NoEcho, BitFlip and PurgeFail are not among them.
const std::vector<FaultKind>& DefaultRandomFaults() {
    static const std::vector<FaultKind> kinds{
        FaultKind::NoReply, FaultKind::Short,  FaultKind::Split,  FaultKind::Corrupt,  FaultKind::Checksum,
        FaultKind::Echo,    FaultKind::Refuse, FaultKind::IoError, FaultKind::WriteFail,
    };
    return kinds;
}

// Parses into a fresh script, so a failure leaves `script` as it was; text of only spaces and tabs
// resets it to the defaults. An empty item, such as a trailing ';' makes, fails as "expected
// KIND@EXCHANGE".
bool ParseFaultScript(std::string_view value, FaultScript& script, std::string& error) {
    FaultScript parsed;
    if (text::Trim(value).empty()) {
        script = parsed;
        return true;
    }
    for (const auto item : text::Split(value, ';')) {
        std::string why;
        if (!ParseItem(item, parsed, why)) {
            error = "fault \"" + std::string(item) + "\": " + why;
            return false;
        }
    }
    script = std::move(parsed);
    return true;
}

FaultPlan::FaultPlan(FaultScript script, std::uint64_t seed) : script_(std::move(script)), random_(seed) {}

// Two numbers are drawn on every call. The top 53 bits of the first, scaled by 2^-53, give a value
// in [0, 1) to compare with the rate, and the second picks the kind. A scripted fault wins over a
// random one. A rate of 0 never gives a random fault, and a rate of 1 always does unless the kind
// list is empty.
FaultKind FaultPlan::ForExchange(std::uint32_t number) {
    // Draw on every exchange, scripted or not, so that adding a scripted fault does
    // not shift the random faults of later exchanges.
    const double draw = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    const std::uint64_t pick = random_();
    if (const auto it = script_.perExchange.find(number); it != script_.perExchange.end()) return it->second;
    if (draw < script_.randomRate && !script_.randomKinds.empty()) {
        // Taken modulo the list size: with the 9 default kinds, pick 20 gives index 2, Split.
        return script_.randomKinds[pick % script_.randomKinds.size()];
    }
    return FaultKind::None;
}

}  // namespace vt::emu
