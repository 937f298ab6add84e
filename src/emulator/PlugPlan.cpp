/*
 * Parses plug= text into each adapter's plug-in spans and finds which span holds a given time.
 * ParsePlugPlans splits the text at '+', and ParsePlan reads each adapter's place and its
 * '@'-separated spans. ParseSpan checks every span against the end of the one before it.
 * PlugSpanAt looks a time up in a finished plan, and SinceFirstEmulator gives the process-wide
 * time base.
 */
#include "emulator/PlugPlan.h"

#include "emulator/TextForm.h"

namespace vt::emu {
namespace {

using std::chrono::milliseconds;

// 24 hours in milliseconds, the largest time a span may name.
constexpr std::uint64_t kLongestPlugMs = 24ull * 3600 * 1000;

std::optional<milliseconds> Milliseconds(std::string_view text) {
    const auto n = text::ParseNumber(text, kLongestPlugMs);
    if (!n) return std::nullopt;
    return milliseconds(*n);
}

// "FROM[-TO]"; it must start after `after`, the end of the span before it.
bool ParseSpan(std::string_view text, milliseconds after, PlugPlan& plan, std::string& why) {
    const auto dash = text.find('-');
    const auto from = Milliseconds(text.substr(0, dash));
    const auto to = dash == std::string_view::npos ? std::nullopt : Milliseconds(text.substr(dash + 1));
    if (!from || (dash != std::string_view::npos && !to)) {
        why = "expected FROM or FROM-TO in milliseconds";
        return false;
    }
    // Spans must not touch: "1@0-500@500" is refused and "1@0-500@600" accepted. The first span
    // may start at 0.
    if ((to && *to <= *from) || (!plan.empty() && *from <= after)) {
        why = "plug-in spans must follow each other, each ending after it starts";
        return false;
    }
    plan.push_back({*from, to});
    return true;
}

bool ParsePlan(std::string_view text, std::map<std::size_t, PlugPlan>& plans, std::string& why) {
    const auto pieces = text::Split(text, '@');
    // Places run from 1 to 64 and are stored as 0-based indexes. An empty value fails here, since
    // splitting it gives one empty piece.
    const auto place = text::ParseNumber(pieces.front(), 64);
    if (!place || *place == 0 || pieces.size() < 2) {
        why = "expected N@FROM[-TO]..., N the adapter's place from 1";
        return false;
    }
    PlugPlan plan;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const bool endless = !plan.empty() && !plan.back().to;
        if (endless) {
            why = "a span without an end must come last";
            return false;
        }
        if (!ParseSpan(pieces[i], plan.empty() ? milliseconds(0) : *plan.back().to, plan, why)) return false;
    }
    if (!plans.emplace(*place - 1, std::move(plan)).second) {
        why = "adapter " + std::to_string(*place) + " given twice";
        return false;
    }
    return true;
}

}  // namespace

// `plans` is cleared first, so on failure it still holds the plans parsed before the bad one.
bool ParsePlugPlans(std::string_view value, std::map<std::size_t, PlugPlan>& plans, std::string& why) {
    plans.clear();
    for (const auto piece : text::Split(value, '+')) {
        if (!ParsePlan(piece, plans, why)) return false;
    }
    return true;
}

std::optional<std::size_t> PlugSpanAt(const PlugPlan& plan, milliseconds t) {
    // Example: with spans 0-500 and 600 onwards, t=550 gives nullopt and t=700 gives 1.
    if (plan.empty()) return 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (t >= plan[i].from && (!plan[i].to || t < *plan[i].to)) return i;
    }
    return std::nullopt;
}

milliseconds SinceFirstEmulator() {
    // Set on the first call, so every later call counts from that moment. A function-local static
    // is initialised only once, even across threads.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace vt::emu
