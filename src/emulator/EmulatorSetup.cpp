/*
 * Turns the one-line set-up text into an EmulatorSetup in two steps. ParseSetupText splits the
 * text at commas, rejoins the pieces that belong to units=, and hands each key=value pair to
 * ParseValue, which fills one optional field of a SetupText or leaves a reason. BuildSetup then
 * takes a catalogue profile and lays every given pair over it. ParseEmulatorSetup runs both steps,
 * then checks that units= and plug= fit the number of adapters.
 */
#include "emulator/EmulatorSetup.h"

#include <set>
#include <tuple>

#include "core/ShownText.h"
#include "emulator/DeviceProfiles.h"
#include "emulator/TextForm.h"
#include "identify/Catalogue.h"

namespace vt::emu {
namespace {

// Narrows a number parsed with an upper bound of 255 to one byte; nullopt when ParseNumber gives
// none.
std::optional<std::uint8_t> ParseByte(std::string_view value) {
    const auto n = text::ParseNumber(value, 255);
    if (!n) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

// There is no name for free: an item without a colon is free, and an item with an empty or unknown
// name after the colon is refused.
std::optional<AdapterAccess> AccessByName(std::string_view name) {
    if (name == "busy") return AdapterAccess::InUse;
    if (name == "denied") return AdapterAccess::NoPermission;
    return std::nullopt;
}

std::optional<AdapterKindCode> AdapterByName(std::string_view name) {
    if (name == "programmer") return kDeviceProgrammer;
    if (name == "telemetry") return kTelemetryStation;
    if (name == "serial") return kSerialLink;
    if (name == "other") return kNoAdapter;  // another maker's bridge: listed, never one of ours
    return std::nullopt;
}

// "programmer+serial:busy+telemetry:denied+other": the adapters attached, in order,
// each free, in use by another program (busy) or not to be opened by this user
// (denied); "other" is a USB serial bridge that is none of the three.
bool ParseAdapters(std::string_view value, SetupText& parsed, std::string& why) {
    // Filled side by side, one entry each per item, so index i of both is the i-th adapter as
    // written.
    std::vector<AdapterKindCode> kinds;
    std::vector<AdapterAccess> access;
    // "none" leaves both lists empty but still sets parsed.adapters, which is not the same as
    // leaving adapter= out: then BuildSetup keeps its default of one programmer.
    if (value != "none") {
        for (const auto item : text::Split(value, '+')) {
            const auto colon = item.find(':');
            const auto kind = AdapterByName(item.substr(0, colon));
            // For example "serial:busy" gives kSerialLink and InUse, and "serial" gives
            // kSerialLink and Free.
            const auto state = colon == std::string_view::npos ? std::optional(AdapterAccess::Free)
                                                               : AccessByName(item.substr(colon + 1));
            // One bad item refuses the whole list, and `parsed` is left untouched because the
            // moves come after the loop.
            if (!kind || !state) {
                why = "expected programmer, telemetry, serial, other (each optionally :busy or :denied, joined with +) or none";
                return false;
            }
            kinds.push_back(*kind);
            access.push_back(*state);
        }
    }
    parsed.adapters = std::move(kinds);
    parsed.adapterAccess = std::move(access);
    return true;
}

// Reads one value into `parsed`; false and the reason otherwise.
bool ParseValue(std::string_view key, std::string_view value, SetupText& parsed, std::string& why) {
    // Stores the result even when it is nullopt, so the field and the returned bool always agree.
    auto byteInto = [&](std::optional<std::uint8_t>& field) {
        field = ParseByte(value);
        if (!field) why = "expected a byte, 0 to 255";
        return field.has_value();
    };
    if (key == "type") return byteInto(parsed.typeCode);
    if (key == "cpu") return byteInto(parsed.cpuCode);
    if (key == "installed") return byteInto(parsed.installedVersion);
    if (key == "device") {
        const auto n = text::ParseNumber(value, 255);
        // The key must be a catalogue row, not merely a byte.
        if (!n || !FindCatalogueRow(static_cast<std::uint8_t>(*n))) {
            why = "expected a catalogue key (0 to 14, 16, 17, 32 to 34, 128 to 137, 139)";
            return false;
        }
        parsed.deviceKey = static_cast<int>(*n);
        return true;
    }
    if (key == "if") {
        const auto colon = value.find(':');
        // Both halves need the colon: "3:4" gives {3, 4}, while "3" leaves both nullopt and fails.
        const auto p = colon == std::string_view::npos ? std::nullopt : ParseByte(value.substr(0, colon));
        const auto q = colon == std::string_view::npos ? std::nullopt : ParseByte(value.substr(colon + 1));
        if (!p || !q) {
            why = "expected P:Q, two bytes";
            return false;
        }
        parsed.interfacePair = {*p, *q};
        return true;
    }
    if (key == "words") {
        const auto n = text::ParseNumber(value, UINT32_MAX);
        if (!n || (*n != 4096 && *n != 8192)) {
            why = "expected 4096 or 8192";
            return false;
        }
        parsed.words = static_cast<std::uint32_t>(*n);
        return true;
    }
    if (key == "addressing") {
        // The has_value check works only because the struct was reset and a key is read once, so a
        // bad value finds the field still empty.
        if (value == "word") parsed.addressing = Addressing::Word;
        else if (value == "byte") parsed.addressing = Addressing::Byte;
        else why = "expected word or byte";
        return parsed.addressing.has_value();
    }
    if (key == "adapter") return ParseAdapters(value, parsed, why);
    if (key == "speed") {
        if (value == "instant") parsed.speed = EmulatorSpeed::Instant;
        else if (value == "real") parsed.speed = EmulatorSpeed::RealTime;
        else why = "expected instant or real";
        return parsed.speed.has_value();
    }
    if (key == "seed") {
        const auto n = text::ParseNumber(value, UINT64_MAX);
        if (!n) why = "expected a whole number";
        else parsed.seed = *n;
        return n.has_value();
    }
    if (key == "faults") return ParseFaultScript(value, parsed.faults, why);
    if (key == "units") return ParseUnitSequences(value, parsed.units, why);
    if (key == "plug") return ParsePlugPlans(value, parsed.plugs, why);
    // The conditional picks which path field receives the value.
    if (key == "dump" || key == "calls") {
        if (value.empty()) why = "expected a file path";
        else (key == "dump" ? parsed.dumpPath : parsed.callsPath) = value;
        return !value.empty();
    }
    why = "unknown key";
    return false;
}

// The value of units= is a list of its own, separated by commas too: it runs on to
// the next piece that holds a '='.
std::vector<std::string> JoinUnitLists(const std::vector<std::string_view>& pieces) {
    // For example "units=a", "b", "seed=2" become "units=a,b" and "seed=2". inUnits starts false,
    // so back() is never called on an empty list. A piece without '=' that does not follow units=
    // stays on its own and later fails as "expected key=value".
    std::vector<std::string> pairs;
    bool inUnits = false;
    for (const auto piece : pieces) {
        if (inUnits && piece.find('=') == std::string_view::npos) {
            pairs.back().append(",").append(piece);
            continue;
        }
        inUnits = text::Trim(piece.substr(0, piece.find('='))) == "units";
        pairs.emplace_back(piece);
    }
    return pairs;
}

}  // namespace

bool ParseSetupText(std::string_view textForm, SetupText& parsed, std::string& error) {
    // Clears any earlier parse. ParseValue's checks of whether a field has a value rely on this.
    parsed = SetupText{};
    // Blank text gives every default.
    if (text::Trim(textForm).empty()) return true;
    // The views point into `pairs`, which lives until the function returns.
    std::set<std::string_view> seen;
    const auto pairs = JoinUnitLists(text::Split(textForm, ','));
    for (const std::string_view pair : pairs) {
        const auto equals = pair.find('=');
        std::string why;
        if (equals == std::string_view::npos) {
            why = "expected key=value";
        } else {
            const auto key = text::Trim(pair.substr(0, equals));
            const auto value = text::Trim(pair.substr(equals + 1));
            // A repeat is refused before it is parsed, so "seed=1,seed=2" fails as "given twice".
            // The outcome of ParseValue is read from `why`, not from its returned bool.
            if (!seen.insert(key).second) why = "given twice";
            else ParseValue(key, value, parsed, why);
        }
        if (!why.empty()) {
            // For example: emulator set-up "words=5": expected 4096 or 8192.
            error = ShownText("emulator set-up \"" + std::string(pair) + "\": " + why);
            return false;
        }
    }
    return true;
}

EmulatorSetup BuildSetup(const SetupText& t, EmulatorSpeed defaultSpeed) {
    // The profile underneath: device=KEY, else the row of the type byte, else key 1.
    int key = 1;
    if (t.deviceKey) key = *t.deviceKey;
    else if (t.typeCode && FindCatalogueRow(CatalogueKeyOf(*t.typeCode))) key = CatalogueKeyOf(*t.typeCode);

    EmulatorSetup setup;
    setup.device = DeviceProfile(static_cast<std::uint8_t>(key));
    DeviceConfig& d = setup.device;
    // interfacePair and device= are left out, so they alone never lead to StoreIdentity.
    const bool identityChanged = t.typeCode || t.cpuCode || t.installedVersion || t.words || t.addressing;
    if (t.typeCode) d.typeCode = *t.typeCode;
    if (t.cpuCode) d.cpuCode = *t.cpuCode;
    if (t.installedVersion) d.installedVersion = *t.installedVersion;
    if (t.interfacePair) std::tie(d.interfaceP, d.interfaceQ) = *t.interfacePair;
    if (t.words) d.words = *t.words;
    if (t.addressing) d.addressing = *t.addressing;
    else if (t.cpuCode) d.addressing = *t.cpuCode <= 14 ? Addressing::Word : Addressing::Byte;
    if (identityChanged) StoreIdentity(d);

    // Without adapter= the default single programmer stays.
    if (t.adapters) setup.adapters = *t.adapters;
    // Copied as written; it may be empty when adapter= is missing.
    setup.adapterAccess = t.adapterAccess;
    setup.speed = t.speed.value_or(defaultSpeed);
    setup.seed = t.seed;
    setup.faults = t.faults;
    setup.dumpPath = t.dumpPath;
    setup.callsPath = t.callsPath;
    setup.units = t.units;
    setup.plugs = t.plugs;
    return setup;
}

std::optional<EmulatorSetup> ParseEmulatorSetup(std::string_view textForm, EmulatorSpeed defaultSpeed,
                                                std::string& error) {
    SetupText parsed;
    if (!ParseSetupText(textForm, parsed, error)) return std::nullopt;
    EmulatorSetup setup = BuildSetup(parsed, defaultSpeed);
    // Zero lists or one list always pass. Two lists for three adapters fail.
    if (setup.units.size() > 1 && setup.units.size() != setup.adapters.size()) {
        error = "emulator set-up \"units=\": " + std::to_string(setup.units.size()) + " lists of units for " +
                std::to_string(setup.adapters.size()) + " adapters; give one list, or one per adapter";
        return std::nullopt;
    }
    // plugs is a std::map ordered by index, so checking the largest key covers them all. The +1
    // makes the index count from one: index 3 with three adapters reads "adapter 4 is not among
    // the 3".
    if (!setup.plugs.empty() && setup.plugs.rbegin()->first >= setup.adapters.size()) {
        error = "emulator set-up \"plug=\": adapter " + std::to_string(setup.plugs.rbegin()->first + 1) +
                " is not among the " + std::to_string(setup.adapters.size()) + " of adapter=";
        return std::nullopt;
    }
    return setup;
}

}  // namespace vt::emu
