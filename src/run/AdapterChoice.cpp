/*
 * Chooses which adapter a device command or station opens, and turns each refusal into an Outcome
 * carrying an exit status, a message, a hint and sometimes a short key. Where the backend can list
 * adapters without opening them, the list, filtered to the three known kinds, is checked first, so
 * an ambiguous, in-use or forbidden choice is refused before anything is opened. OpenChosenAdapter
 * then calls OpenAdapter or OpenAdapterBySerial, and the link status they leave in the context
 * state picks the outcome. The station checks only list and refuse; they open nothing.
 */
#include "run/AdapterChoice.h"

#include <algorithm>

#include "run/NoAdapterMessage.h"
#include "core/ShownText.h"

namespace vt::cli {
namespace {

// AttachedAdapters, or none for a backend that could only find them by opening them.
std::vector<AdapterListing> ListedAdapters(AdapterDriver& driver) {
    // An empty list here means either that none is attached or that the backend cannot tell;
    // callers then skip their checks and let the open's status decide.
    return driver.ListsWithoutOpening() ? AttachedAdapters(driver) : std::vector<AdapterListing>{};
}

const AdapterListing* WithSerial(const std::vector<AdapterListing>& listings, const std::string& serial) {
    const auto it = std::find_if(listings.begin(), listings.end(),
                                 [&](const AdapterListing& l) { return l.serial == serial; });
    // Returns a pointer into `listings`, valid only while that vector lives; if serials repeat,
    // the first match wins.
    return it == listings.end() ? nullptr : &*it;
}

// "EMU1 (device programmer)", "EMU2 (serial link, in use)".
std::string Named(const AdapterListing& listing) {
    // An empty serial is shown as "(no serial)"; other serials go through ShownText, so odd
    // characters in them are escaped.
    std::string text = (listing.serial.empty() ? "(no serial)" : ShownText(listing.serial)) + " (" +
                       std::string(AdapterKindName(AdapterKindOf(listing.description)));
    // Free adapters get no state word: "EMU1 (device programmer)" against "EMU2 (serial link, in
    // use)".
    if (listing.access != AdapterAccess::Free) text += ", " + std::string(WordsFor(listing.access).name);
    return text + ")";
}

}  // namespace

std::vector<AdapterListing> AttachedAdapters(AdapterDriver& driver) {
    auto listings = driver.ListAdapters();
    // Bridges of any other kind are dropped, so they neither count toward "several attached" nor
    // appear in messages.
    std::erase_if(listings, [](const AdapterListing& l) { return AdapterKindOf(l.description) == kNoAdapter; });
    return listings;
}

std::string NamedList(const std::vector<AdapterListing>& listings) {
    std::string text;
    // The separator goes before every entry but the first.
    for (const auto& listing : listings) text += (text.empty() ? "" : ", ") + Named(listing);
    return text.empty() ? "none" : text;
}

namespace {

std::string Quoted(const std::string& serial) {
    std::string quoted = "\"";
    (quoted += ShownText(serial)) += '"';
    return quoted;
}

Outcome NotAttached(const std::string& serial, const std::vector<AdapterListing>& listed) {
    // With nothing listed, the hint points to attaching an adapter; otherwise it points to a
    // mistyped serial.
    return {kExitNoAdapter, "no adapter with serial " + Quoted(serial) + " is attached; attached: " + NamedList(listed),
            listed.empty() ? Hint::NoAdapter : Hint::UnknownSerial, "notAttached"};
}

// As the device commands say it: the window's box, then the advice.
Outcome NoneAttached() {
    // Unlike OpenTheOnly, which shows the no-adapter box at once through the reporter, this
    // carries the box's title and text in the outcome and leaves the message empty.
    return {kExitNoAdapter, "", Hint::NoAdapter, "noneAttached", kNoAdapterTitle, kNoAdapterText};
}

// An attached adapter that the backend says cannot be opened, and why.
Outcome Unopenable(const AdapterListing& listing) {
    // Built by appending: GCC 12's -Wrestrict misreads "text" + std::string&& at -O3.
    std::string who = "the ";
    who += AdapterKindName(AdapterKindOf(listing.description));
    if (!listing.serial.empty()) (who += ' ') += ShownText(listing.serial);
    // Listed as free and still not opened: the system did not say why.
    const auto& words = WordsFor(listing.access == AdapterAccess::Free ? AdapterAccess::Blocked : listing.access);
    // Only InUse gets the in-use hint; NoPermission and Blocked both point to permissions.
    // Example: a listing marked Free that the open still refused is reported with the Blocked
    // words, "cannot be opened", and the key "cannotOpen".
    return {kExitNoAdapter, who + " is attached, " + std::string(words.state),
            listing.access == AdapterAccess::InUse ? Hint::AdapterInUse : Hint::Permission, std::string(words.key)};
}

Outcome Ambiguous(const std::vector<AdapterListing>& listings, std::string_view command) {
    // Called only with more than one listing, so front() exists; its serial fills the example
    // --adapter line, or SERIAL when it has none.
    const auto& first = listings.front();
    return {kExitUsage,
            "several adapters are attached: " + NamedList(listings) + "; nothing was opened. Choose one: vantorelle-cli " +
                std::string(command) + " --adapter " + (first.serial.empty() ? "SERIAL" : ShownText(first.serial)),
            Hint::ChooseAdapter, "ambiguous"};
}

Outcome SerialFailure(Context& c, const std::string& serial, const std::vector<AdapterListing>& listed) {
    const std::string quoted = Quoted(serial);
    // LinkStatus is what OpenAdapterBySerial left behind; each known failure status gets its own
    // message, and the numeric status is shown only for the rest.
    switch (c.state.LinkStatus) {
    case FT_DEVICE_NOT_FOUND:
        return NotAttached(serial, listed);
    case FT_DEVICE_NOT_OPENED:
        // When the backend listed the adapter, its recorded access explains the failure; otherwise
        // only a generic permission outcome can be given.
        if (const auto* listing = WithSerial(listed, serial)) return Unopenable(*listing);
        return {kExitNoAdapter, "the adapter with serial " + quoted + " is attached but cannot be opened",
                Hint::Permission, "cannotOpen"};
    case FT_INVALID_PARAMETER:
        return {kExitNoAdapter,
                "the device with serial " + quoted + " is not a Device Programmer, Telemetry Station or Serial Link",
                Hint::UnknownSerial, "notAttached"};
    case FT_NOT_SUPPORTED:
        // This outcome carries no key, unlike the other cases in this switch.
        return {kExitNoAdapter,
                "the " + c.driver.Name() + " backend cannot tell which kind the adapter with serial " + quoted +
                    " is (the library lacks the device-information calls); try --driver libftdi",
                Hint::DriverLibrary};
    default:
        return {kExitNoAdapter,
                "the adapter with serial " + quoted + " could not be opened and set up (status " +
                    std::to_string(c.state.LinkStatus) + ")",
                Hint::LostLink};
    }
}

Outcome OpenNamed(Context& c, const std::string& serial) {
    const auto listed = ListedAdapters(c.driver);
    // A listed adapter that is not free is refused without an open; an unlisted serial is still
    // tried, and the open's status tells whether it exists.
    if (const auto* listing = WithSerial(listed, serial); listing != nullptr && listing->access != AdapterAccess::Free) {
        return Unopenable(*listing);
    }
    OpenAdapterBySerial(c, serial);
    // SerialFailure gets the same list, so a failure on a listed adapter can be explained from its
    // listing.
    return c.state.LinkStatus == FT_OK ? Outcome{} : SerialFailure(c, serial, listed);
}

// Without --adapter: the one adapter attached, as the window finds it; several are
// refused before any is opened, since which one holds the unit cannot be known.
Outcome OpenTheOnly(Context& c, std::string_view command, Reporter& reporter) {
    const auto listed = ListedAdapters(c.driver);
    // Only the list decides ambiguity; with a backend that cannot list, the list is empty and
    // OpenAdapter works with whatever it finds.
    if (listed.size() > 1) return Ambiguous(listed, command);
    if (listed.size() == 1 && listed.front().access != AdapterAccess::Free) return Unopenable(listed.front());
    OpenAdapter(c);
    if (c.state.LinkStatus == FT_OK) return {};
    if (c.state.LinkStatus == FT_DEVICE_NOT_OPENED) {
        // With one listed adapter, its listing explains the failure, using the Blocked words if it
        // was listed as free.
        if (!listed.empty()) return Unopenable(listed.front());
        return {kExitNoAdapter, "an adapter is attached but cannot be opened", Hint::Permission, "cannotOpen"};
    }
    // Every other status is treated as no adapter: the box is shown here, and the outcome's
    // message is left empty.
    reporter.Message(kNoAdapterTitle, kNoAdapterText);
    return {kExitNoAdapter, "", Hint::NoAdapter, "noneAttached"};
}

}  // namespace

std::string_view AdapterKindName(AdapterKindCode kind) {
    switch (kind) {
    case kDeviceProgrammer:
        return "device programmer";
    case kTelemetryStation:
        return "telemetry station";
    case kSerialLink:
        return "serial link";
    case kNoAdapter:
        // kNoAdapter and any code outside the enum fall through to "none".
        break;
    }
    return "none";
}

const AccessWords& WordsFor(AdapterAccess access) {
    static constexpr AccessWords kWords[] = {
        {AdapterAccess::Free, "free", "free", ""},
        {AdapterAccess::InUse, "in use", "inUse", "in use by another program"},
        {AdapterAccess::NoPermission, "no permission", "noPermission", "no permission: install the udev rule"},
        {AdapterAccess::Blocked, "cannot be opened", "cannotOpen", "cannot be opened"},
    };
    const auto* words = std::find_if(std::begin(kWords), std::end(kWords),
                                     [access](const AccessWords& w) { return w.access == access; });
    // An access value missing from the table falls back to the Free row, whose state text is
    // empty.
    return words == std::end(kWords) ? kWords[0] : *words;
}

Outcome OpenChosenAdapter(Context& c, const std::optional<std::string>& serial, std::string_view command,
                          Reporter& reporter) {
    // With a serial, the named adapter is opened; without one, only a lone attached adapter is.
    return serial ? OpenNamed(c, *serial) : OpenTheOnly(c, command, reporter);
}

std::optional<Outcome> RefuseUnlistable(AdapterDriver& driver) {
    // Returns no outcome when listing is possible; otherwise it refuses with exit 2 before
    // anything is opened.
    if (driver.ListsWithoutOpening()) return std::nullopt;
    return Outcome{kExitUsage,
                   "the " + driver.Name() +
                       " backend cannot list the adapters without opening them; nothing was opened. Name each "
                       "adapter with --adapter SERIAL",
                   Hint::NameEachAdapter, "ambiguous"};
}

std::optional<Outcome> RefuseNamedAdapters(AdapterDriver& driver, const std::vector<std::string>& serials) {
    // This first pass needs no backend: every serial is checked for emptiness and repeats before
    // any listing, so a bad command line is reported even when no adapter is attached.
    for (auto it = serials.begin(); it != serials.end(); ++it) {
        if (it->empty()) {
            return Outcome{kExitUsage, "--adapter needs a serial ('vantorelle-cli list' shows each adapter's); nothing was opened",
                           Hint::UnknownSerial};
        }
        // Searching only the serials before `it` reports the second occurrence: for {"A", "B",
        // "A"} the third is the one named twice.
        if (std::find(serials.begin(), it, *it) != it) {
            return Outcome{kExitUsage,
                           "--adapter " + Quoted(*it) + " is given twice; name each adapter once. Nothing was opened.",
                           Hint::SerialTwice};
        }
    }
    // With a backend that lists only by opening, the named serials pass unchecked, and each later
    // open tells.
    if (!driver.ListsWithoutOpening()) return std::nullopt;
    const auto listed = AttachedAdapters(driver);
    // Serials are checked in the order given, and the first one that is missing or not free
    // decides the outcome.
    for (const auto& serial : serials) {
        const auto* listing = WithSerial(listed, serial);
        if (listing == nullptr) return NotAttached(serial, listed);
        if (listing->access != AdapterAccess::Free) return Unopenable(*listing);
    }
    return std::nullopt;
}

std::optional<Outcome> ChooseTheOnlyAdapter(AdapterDriver& driver, std::string& serial) {
    if (auto refused = RefuseUnlistable(driver)) return refused;
    const auto listed = AttachedAdapters(driver);
    // The outcome carries the no-adapter box's title and text, since this function has no reporter
    // to show it with.
    if (listed.empty()) return NoneAttached();
    if (listed.size() > 1) {
        return Outcome{kExitUsage,
                       "several adapters are attached: " + NamedList(listed) +
                           "; name each with --adapter SERIAL, or take them all with --all",
                       Hint::StationChoice, "ambiguous"};
    }
    const auto& only = listed.front();
    if (only.access != AdapterAccess::Free) return Unopenable(only);
    // An adapter without a serial cannot be named, so it is refused even when it is the only one
    // and free.
    if (only.serial.empty()) {
        return Outcome{kExitNoAdapter,
                       "the " + std::string(AdapterKindName(AdapterKindOf(only.description))) +
                           " has no serial, and the station names each adapter by its serial; nothing was opened",
                       Hint::NoSerial};
    }
    // `serial` is written only on success; on every refusal it keeps what the caller passed.
    serial = only.serial;
    return std::nullopt;
}

AdapterIdentity DescribeOpenAdapter(Context& c) {
    // AdapterKind in the state is read as an AdapterKindCode; a code not found in kAdapterKinds
    // still gets the name "none" and keeps the default description.
    const auto kind = static_cast<AdapterKindCode>(c.state.AdapterKind);
    AdapterIdentity identity;
    identity.kind = AdapterKindName(kind);
    const auto* info = std::find_if(kAdapterKinds.begin(), kAdapterKinds.end(),
                                    [&](const AdapterKindInfo& k) { return k.kind == kind; });
    if (info != kAdapterKinds.end()) identity.description = info->description;
    std::string description;
    // A backend that cannot tell leaves the serial unknown; the kind is known anyway.
    if (c.driver.FT_GetDeviceInfo(c.state.AdapterHandle, description, identity.serial) != FT_OK) identity.serial.clear();
    identity.backend = c.driver.Name();
    identity.emulated = c.driver.IsEmulated();
    return identity;
}

}  // namespace vt::cli
