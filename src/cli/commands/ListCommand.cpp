/*
 * Creates the driver backend, lists the adapters it sees, and prints them as text or as JSON
 * lines. The backend comes first, then one entry for every known adapter kind with each listing
 * that matches it, then every listing whose description matches no kind, shown as an other bridge.
 * Matching uses the exact description string. The exit status depends only on whether any listing
 * is one of ours, and a driver that cannot be created gives a usage status with a hint.
 */
#include "cli/commands/ListCommand.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "run/AdapterChoice.h"
#include "run/ExitStatus.h"
#include "cli/reporting/JsonReporter.h"
#include "run/NoAdapterMessage.h"
#include "core/ShownText.h"
#include "link/VDPModule.h"

namespace vt::cli {
namespace {

bool IsOurs(const AdapterListing& listing) {
    return std::any_of(kAdapterKinds.begin(), kAdapterKinds.end(),
                       [&](const AdapterKindInfo& info) { return info.description == listing.description; });
}

std::string AttachedText(const AdapterListing& listing) {
    std::string text = "attached";
    // The serial passes through ShownText, and the access state is appended only when its words
    // are non-empty, as in "attached, serial ABC, <state>".
    if (!listing.serial.empty()) text += ", serial " + ShownText(listing.serial);
    const auto state = WordsFor(listing.access).state;
    return state.empty() ? text : text + ", " + std::string(state);
}

void PrintText(std::ostream& out, const AdapterDriver& driver, const std::vector<AdapterListing>& listings) {
    out << "Driver backend: " << driver.Name() << (driver.IsEmulated() ? " (emulated adapters)" : "") << '\n';
    for (const auto& info : kAdapterKinds) {
        // The head pads the kind name to 18 columns and the quoted description to 30, and it is
        // repeated for each listing of that kind.
        char head[80];
        std::snprintf(head, sizeof head, "  %-18s  %-30s  ", std::string(AdapterKindName(info.kind)).c_str(),
                      ('"' + std::string(info.description) + '"').c_str());
        // A kind with several matching listings prints one line for each; a kind with none prints
        // one "not attached" line.
        bool attached = false;
        for (const auto& listing : listings) {
            if (listing.description != info.description) continue;
            attached = true;
            out << head << AttachedText(listing) << '\n';
            for (const auto& warning : listing.warnings) out << "      warning: " << warning << '\n';
        }
        if (!attached) out << head << "not attached" << '\n';
    }
    for (const auto& listing : listings) {
        if (IsOurs(listing)) continue;
        out << "  other bridge: \"" << ShownText(listing.description) << '"'
            << (listing.serial.empty() ? "" : ", serial " + ShownText(listing.serial)) << '\n';
        for (const auto& warning : listing.warnings) out << "      warning: " << warning << '\n';
    }
    out << std::flush;
}

nlohmann::ordered_json ListingJson(const AdapterListing& listing) {
    return {{"description", listing.description},
            {"serial", listing.serial},
            {"openStatus", listing.openStatus},
            {"access", WordsFor(listing.access).key},
            {"warnings", listing.warnings}};
}

void PrintJson(std::ostream& out, const AdapterDriver& driver, const std::vector<AdapterListing>& listings) {
    WriteJsonLine(out, {{"event", "backend"}, {"name", driver.Name()}, {"emulated", driver.IsEmulated()}});
    for (const auto& info : kAdapterKinds) {
        // attached starts false and found starts empty, so a kind that nothing matched still gets
        // its own line.
        nlohmann::ordered_json adapter{{"event", "adapter"},
                               {"kind", AdapterKindName(info.kind)},
                               {"kindCode", static_cast<int>(info.kind)},
                               {"description", info.description},
                               {"attached", false},
                               {"found", nlohmann::ordered_json::array()}};
        for (const auto& listing : listings) {
            if (listing.description != info.description) continue;
            adapter["attached"] = true;
            adapter["found"].push_back(ListingJson(listing));
        }
        WriteJsonLine(out, adapter);
    }
    for (const auto& listing : listings) {
        if (IsOurs(listing)) continue;
        // Other bridges reuse the listing fields, with the event set to otherBridge.
        auto other = ListingJson(listing);
        other["event"] = "otherBridge";
        WriteJsonLine(out, other);
    }
}

}  // namespace

int RunList(const Options& options, Reporter& reporter, std::ostream& out) {
    std::string error;
    DriverProblem problem = DriverProblem::None;
    auto driver = CreateDriver(options.driver, error, problem);
    if (!driver) {
        // When the driver cannot be made nothing is printed to out; only the hint and the error
        // reach the reporter.
        reporter.Hint(HintText(HintForDriver(problem)));
        reporter.Result(kExitUsage, error);
        return kExitUsage;
    }
    const auto listings = driver->ListAdapters();
    if (options.json) {
        PrintJson(out, *driver, listings);
    } else {
        PrintText(out, *driver, listings);
    }
    // Other bridges do not count: when only those are attached the status is kExitNoAdapter, given
    // after the full listing is printed.
    const bool anyAttached = std::any_of(listings.begin(), listings.end(), IsOurs);
    if (!anyAttached) {
        reporter.Message(kNoAdapterTitle, kNoAdapterText);
        reporter.Hint(HintText(Hint::NoneListed));
        reporter.Result(kExitNoAdapter, "");
        return kExitNoAdapter;
    }
    reporter.Result(kExitSuccess, "");
    return kExitSuccess;
}

}  // namespace vt::cli
