#pragma once
// One adapter of a station: waits for a unit, identifies it, flashes it, records it,
// waits for it to be taken away, and again. Run() is the body of the adapter's own
// thread; everything it touches is its own (driver, context, shared state, screen,
// image store) except the event queue and the StationControl.

#include <memory>
#include <optional>
#include <string>

#include "run/ImageFileOption.h"
#include "run/Reporter.h"
#include "station/SilenceWatchDriver.h"
#include "station/StationEvents.h"
#include "core/Context.h"
#include "core/Screen.h"
#include "images/OverlayResourceStore.h"

namespace vt::cli {

// The updater's screen for one adapter of a station: it keeps the last message box
// and passes the flash's progress on as events, once per whole percent.
class StationScreen final : public Screen {
public:
    StationScreen(std::string serial, StationEventQueue& events, const StationControl& control)
        : serial_(std::move(serial)), events_(events), control_(control) {}

    void SetStatusText(std::string_view) override {}
    void SetDeviceName(std::string_view text) override { deviceName_ = text; }
    void ShowPicture(int) override {}
    void SetButtonVisible(int index, bool visible) override;
    void SetButtonEnabled(int, bool) override {}
    void SetProgressVisible(bool) override {}
    void SetProgressMax(double max) override { progressMax_ = max; }
    void SetProgressValue(double value) override;
    void ShowMessage(std::string_view text, std::string_view title) override;
    void PumpEvents() override {}
    void Unload() override { unloaded_ = true; }
    bool StopRequested() override { return control_.Stopping(); }

    // Forgets the last unit: the idle screen, no message, no progress.
    void Reset();
    bool ReadyShown() const { return readyShown_; }
    bool Unloaded() const { return unloaded_; }
    // "Title: text" of the last message box; empty when none was shown.
    const std::string& Message() const { return message_; }
    const std::string& DeviceName() const { return deviceName_; }

private:
    std::string serial_;
    StationEventQueue& events_;
    const StationControl& control_;
    std::string deviceName_;
    std::string message_;
    bool readyShown_ = false;
    bool unloaded_ = false;
    double progressMax_ = 0;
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
    // Hellos, a read time-out apart, until the unit stops answering.
    void WaitForUnitToGo(bool failed);
    UnitRecord ServeUnit();
    // Identification, and the --image file's checks; the reason it failed, or "".
    std::string Identify();
    void Flash(UnitRecord& record);
    // After a flash during which the unit went silent: whether it still holds every
    // byte the plan wrote (it may have been swapped for another mid-flash).
    bool HoldsWholeImage();
    // The run log's details of the unit just served.
    RunDetails Details() const;
    void AdapterGone(std::string why);

    std::string serial_;
    std::unique_ptr<SilenceWatchDriver> driver_;
    const std::optional<ImageFile>& image_;
    StationEventQueue& events_;
    StationControl& control_;
    StationScreen screen_;
    OverlayResourceStore resources_;
    Context context_;
    AdapterIdentity adapter_;
    int linkErrorsInARow_ = 0;
    bool gone_ = false;
};

}  // namespace vt::cli
