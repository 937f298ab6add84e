/*
 * Parses units= text into per-adapter lists of UnitSpec and runs one adapter's units over time.
 * ParseUnitSequences splits lists and units. ParseUnit reads the key, the pause and the bracketed
 * items, and ParseUnitScript passes all items except stay@ and takeaway@ to ParseFaultScript.
 * UnitLine advances on the emulator's clock: UnitAt brings units on and off, and NextExchange
 * counts each exchange and gives its fault. Answered, called after the present unit replied, moves
 * the departure time. Departing units go to the callback and are kept as snapshots.
 */
#include "emulator/UnitSequence.h"

#include "emulator/DeviceProfiles.h"
#include "emulator/TextForm.h"
#include "identify/Catalogue.h"

namespace vt::emu {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A time never reached: for an empty list, or a unit with no departure due.
constexpr nanoseconds kNever = nanoseconds::max();

// Reads stay@MS and takeaway@N into `unit`; false when `item` is neither.
bool ParseUnitItem(std::string_view item, UnitSpec& unit, std::string& why) {
    const auto at = item.find('@');
    const auto kind = item.substr(0, at);
    // Returns true for a stay or takeaway item even when it is malformed; the caller tells the two
    // cases apart by whether `why` was set. stay@0 is allowed, takeaway@0 is not.
    if (kind != "stay" && kind != "takeaway") return false;
    const auto n = at == std::string_view::npos ? std::nullopt : text::ParseNumber(item.substr(at + 1), UINT32_MAX);
    if (!n || (kind == "takeaway" && *n == 0)) {
        why = kind == "stay" ? "expected stay@MS" : "expected takeaway@N, N from 1";
        return true;
    }
    if (kind == "stay") unit.stayMs = static_cast<std::uint32_t>(*n);
    else unit.takeAwayAfter = static_cast<std::uint32_t>(*n);
    return true;
}

bool ParseUnitScript(std::string_view items, UnitSpec& unit, std::string& why) {
    std::string faults;
    for (const auto item : text::Split(items, ';')) {
        if (ParseUnitItem(item, unit, why)) {
            if (!why.empty()) return false;
            continue;
        }
        // Signals and failing calls belong to the whole set-up, not to one unit.
        if (item.starts_with("signal@") || item.starts_with("fail@")) {
            why = std::string(item).append(" belongs in faults=, not in a unit");
            return false;
        }
        // The remaining items are joined back with ';' and parsed as one fault script, so
        // disconnect@N ends up in the unit's faults.
        if (!faults.empty()) faults.push_back(';');
        faults.append(item);
    }
    return ParseFaultScript(faults, unit.faults, why);
}

bool ParseUnit(std::string_view item, UnitSpec& unit, std::string& why) {
    const auto open = item.find('(');
    if (open != std::string_view::npos) {
        if (!item.ends_with(')')) {
            why = "a unit's items end with ')'";
            return false;
        }
        // Takes the text between the brackets, both excluded. "3@250(stay@100;noreply@2)" yields
        // the items "stay@100;noreply@2", then key 3 and pause 250.
        if (!ParseUnitScript(item.substr(open + 1, item.size() - open - 2), unit, why)) return false;
        item = item.substr(0, open);
    }
    const auto at = item.find('@');
    const auto key = text::ParseNumber(item.substr(0, at), 255);
    // The key must be 0 to 255 and have a catalogue row.
    if (!key || !FindCatalogueRow(static_cast<std::uint8_t>(*key))) {
        why = "a unit starts with a catalogue key";
        return false;
    }
    unit.key = static_cast<std::uint8_t>(*key);
    if (at != std::string_view::npos) {
        const auto pause = text::ParseNumber(item.substr(at + 1), UINT32_MAX);
        if (!pause) {
            why = "expected KEY@PAUSE, the pause in milliseconds";
            return false;
        }
        unit.pauseMs = static_cast<std::uint32_t>(*pause);
    }
    return true;
}

// A request that starts with 'Q' counts as a hello.
bool IsHello(std::span<const std::uint8_t> request) { return !request.empty() && request[0] == 'Q'; }

}  // namespace

bool ParseUnitSequences(std::string_view textForm, std::vector<std::vector<UnitSpec>>& sequences, std::string& why) {
    sequences.clear();
    for (const auto list : text::Split(textForm, '|')) {
        std::vector<UnitSpec> units;
        for (const auto item : text::Split(list, ',')) {
            UnitSpec unit;
            std::string itemWhy;
            if (!ParseUnit(item, unit, itemWhy)) {
                why = std::string("unit \"").append(item).append("\": ").append(itemWhy);
                return false;
            }
            units.push_back(std::move(unit));
        }
        sequences.push_back(std::move(units));
    }
    return true;
}

// The first unit appears after its own pause, counted from time 0; with no specs, none ever does.
UnitLine::UnitLine(std::vector<UnitSpec> specs, std::uint64_t seed, Leaving leaving)
    : specs_(std::move(specs)),
      seed_(seed),
      leaving_(std::move(leaving)),
      appearAt_(specs_.empty() ? kNever : nanoseconds(milliseconds(specs_.front().pauseMs))),
      leaveAt_(kNever) {}

EmulatedDevice* UnitLine::UnitAt(nanoseconds t) {
    // Loops until nothing more is due, so one call can take a unit away and bring on the next when
    // `t` is past both times.
    while (true) {
        if (present_ && t >= leaveAt_) {
            // Leaving at leaveAt_ rather than at t makes the next pause count from the departure
            // itself.
            Leave(leaveAt_);
        } else if (!present_ && next_ < specs_.size() && t >= appearAt_) {
            const UnitSpec& spec = specs_[next_];
            present_.emplace(DeviceProfile(spec.key));
            // Each unit its own faults, reproducible from the set-up's seed.
            plan_.emplace(spec.faults, seed_ + next_);
            presentKey_ = spec.key;
            // Until the host sends something other than a hello, the unit leaves
            // kUnservedUnitLifeMs after it appeared.
            leaveAt_ = appearAt_ + milliseconds(kUnservedUnitLifeMs);
            exchanges_ = 0;
            writes_ = 0;
            served_ = false;
            done_ = false;
            lastWasHello_ = false;
            ++next_;
        } else {
            return present_ ? &*present_ : nullptr;
        }
    }
}

// The count rises before the lookup, so exchanges count from 1; with no unit, nothing is counted.
FaultKind UnitLine::NextExchange() { return plan_ ? plan_->ForExchange(++exchanges_) : FaultKind::None; }

void UnitLine::Answered(std::span<const std::uint8_t> request, nanoseconds t) {
    // Needs a present unit, whose spec sits one before next_, since next_ moved on when it
    // appeared.
    const UnitSpec& spec = specs_[next_ - 1];
    const bool hello = IsHello(request);
    if (!request.empty() && request[0] == 'W') ++writes_;
    if (!hello) {
        served_ = true;
        // The host works with the unit: the unserved unit's time-out no longer holds.
        // Once the operator saw it done, what the host asks it since does not keep it.
        if (!done_) leaveAt_ = kNever;
    } else if (served_ && lastWasHello_ && !done_) {
        // The host went back to waiting: the operator takes the unit away.
        done_ = true;
        leaveAt_ = t + milliseconds(spec.stayMs);
    }
    lastWasHello_ = hello;
    // Checked after the stay logic, so takeaway@N overrides it and makes the unit due at once;
    // exchanges_ is the count from NextExchange.
    if (spec.takeAwayAfter && exchanges_ >= *spec.takeAwayAfter) leaveAt_ = t;
    // unplugged_ is never cleared in this class.
    if (const auto& after = spec.faults.disconnectAfter; after && exchanges_ >= *after) unplugged_ = true;
}

void UnitLine::Leave(nanoseconds t) {
    // next_ equals the leaving unit's 1-based number here.
    if (leaving_) leaving_(next_, present_->Memory());
    gone_.push_back({presentKey_, present_->Memory(), exchanges_, false, writes_});
    // Example: with 129 units gone, the first one's memory is freed, so only the latest 128 keep
    // theirs.
    if (gone_.size() > kUnitsWithMemory) {
        auto& old = gone_[gone_.size() - 1 - kUnitsWithMemory].memory;
        old.clear();
        old.shrink_to_fit();
    }
    present_.reset();
    plan_.reset();
    leaveAt_ = kNever;
    if (next_ < specs_.size()) appearAt_ = t + milliseconds(specs_[next_].pauseMs);
}

// Returns a copy: the departed units in order, then the present one marked present.
std::vector<UnitSnapshot> UnitLine::Snapshots() const {
    auto all = gone_;
    if (present_) all.push_back({presentKey_, present_->Memory(), exchanges_, true, writes_});
    return all;
}

}  // namespace vt::emu
