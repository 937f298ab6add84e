#pragma once
// One adapter of a station: waits for a unit, identifies it, flashes it, records it,
// waits for it to be taken away, and again. Run() is the body of the adapter's own
// thread; everything it touches is its own (driver, context, shared state, screen,
// image store) except the event queue and the StationControl.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "run/ImageFileOption.h"
#include "run/Reporter.h"
#include "run/RunScreen.h"
#include "station/SilenceWatchDriver.h"
#include "station/StationEvents.h"
#include "core/Context.h"
#include "identify/CheckDevice.h"
#include "images/OverlayResourceStore.h"

namespace vt::cli {

// How a station's adapter watches its unit's run: the flash's progress goes on as
// events, once per whole percent; the station's stop asks the run to stop.
class StationWatcher final : public RunWatcher {
public:
    StationWatcher(std::string serial, StationEventQueue& events, const StationControl& control)
        : serial_(std::move(serial)), events_(events), control_(control) {}

    void Message(std::string_view, std::string_view) override {}
    void Progress(double value, double max) override;
    bool StopRequested() override { return control_.Stopping() || (unitGone_ && unitGone_()); }

    // A new unit: `screen`'s device name goes with its progress.
    void Watch(const RunScreen& screen);
    // While set, the unit's run also stops once `unitGone` says the unit was taken away.
    void WatchForTakeAway(std::function<bool()> unitGone) { unitGone_ = std::move(unitGone); }

private:
    std::string serial_;
    StationEventQueue& events_;
    const StationControl& control_;
    const RunScreen* screen_ = nullptr;
    std::function<bool()> unitGone_;
    int percentShown_ = -1;
};

class StationAdapter {
public:
    StationAdapter(std::string serial, std::unique_ptr<AdapterDriver> driver, const std::optional<ImageFile>& image,
                   StationEventQueue& events, StationControl& control);

    // Until a stop, the end of the unit budget or the adapter's loss; closes the
    // adapter before it returns.
    void Run();

private:
    enum class Answer { Yes, No, AdapterGone };

    void Loop();
    Answer Hello();
    // Hellos until a unit answers (true), or a stop or a lost adapter (false).
    bool WaitForUnit();
    // Hellos, a read time-out apart, until the unit stops answering (false) or another
    // unit answers in its place (true): one whose identity differs from `left`, what
    // the unit just served answered as it was done.
    bool WaitForUnitToGo(bool failed, const std::optional<UnitIdentity>& left);
    // After a unit whose run ended on link errors: whether the adapter itself went
    // away (it is then reported lost). Asked before the end of --count or a stop can
    // close it, so that an adapter pulled out is never reported closed as if it were
    // still there.
    bool AdapterWentAway();
    UnitRecord ServeUnit();
    // Identification, and the --image file's checks; the reason it failed, or "".
    std::string Identify();
    void Flash(UnitRecord& record);
    // The unit was silent long enough during its flash to count as taken away.
    bool UnitTakenAway() const;
    // After a flash during which the unit went silent: whether it still holds every
    // byte the plan wrote (it may have been swapped for another mid-flash).
    bool HoldsWholeImage();
    void AdapterGone(std::string why);

    std::string serial_;
    std::unique_ptr<SilenceWatchDriver> driver_;
    const std::optional<ImageFile>& image_;
    StationEventQueue& events_;
    StationControl& control_;
    StationWatcher watcher_;
    RunScreen screen_;
    OverlayResourceStore resources_;
    Context context_;
    AdapterIdentity adapter_;
    int linkErrorsInARow_ = 0;
    bool gone_ = false;
    bool unitTakenAway_ = false;  // the latest unit was taken away during its flash
};

}  // namespace vt::cli
