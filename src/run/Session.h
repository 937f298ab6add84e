#pragma once
// One run of a device command on one adapter: open the chosen adapter, identify the
// device, and flash, read or verify it; then say what the run meant (its message,
// the device's state, the exit status) and keep its record. The front end brings the
// driver, the reporter and the answer to a flash's question; the adapter is closed on
// every way out.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/AdapterDriver.h"
#include "core/Context.h"
#include "images/OverlayResourceStore.h"
#include "run/ImageFileOption.h"
#include "run/Outcome.h"
#include "run/OutputFile.h"
#include "run/Reporter.h"
#include "run/RunLog.h"
#include "run/RunScreen.h"

namespace vt::cli {

enum class Operation { Identify, Flash, Read, Verify };

struct SessionRequest {
    Operation operation = Operation::Identify;
    std::string name;                          // the command, as records and the adapter choice name it
    std::optional<std::string> adapterSerial;  // --adapter
    const ImageFile* image = nullptr;          // --image, read and size-checked before the run
    bool force = false;                        // take the image without checking that it belongs to the device
    OutputFile* readFile = nullptr;            // read's FILE, prepared before the run
};

// Asked before a flash writes anything: the outcome to end the run with, or nullopt
// to go on.
using FlashQuestion = std::function<std::optional<Outcome>(const IdentifiedDevice&)>;

class Session {
public:
    // `request` is read when the run begins and when it is concluded: the front end
    // may fill in the image and the file after a refused start was concluded.
    Session(const SessionRequest& request, Reporter& reporter);

    // Opens the adapter, identifies the device, does the operation and closes the
    // adapter: the outcome, still to be concluded.
    Outcome Run(AdapterDriver& driver, const FlashQuestion& ask);
    // The end of every run, begun or refused: the device's state and the exit status
    // that follows from it, the run log's line (`log` may be null), then the report,
    // hint last but one. Returns the exit status.
    int Conclude(Outcome outcome, RunLog* log);

private:
    Outcome OpenAndOperate(Context& c, const FlashQuestion& ask);
    Outcome Identify(Context& c);
    Outcome Flash(Context& c);
    IdentifiedDevice Describe(const SharedState& s) const;
    std::string ImageText(const SharedState& s) const;
    bool NeedsCarriedImage() const;
    // A failed close or log turns the outcome into a failure; `failure` says why.
    Outcome WithCloseFailure(Outcome outcome, const std::string& failure) const;
    Outcome WithLogFailure(Outcome outcome, const std::string& failure) const;

    class ReporterWatcher final : public RunWatcher {
    public:
        explicit ReporterWatcher(Reporter& reporter) : reporter_(reporter) {}
        void Message(std::string_view title, std::string_view text) override { reporter_.Message(title, text); }
        void Progress(double value, double max) override { reporter_.Progress(value, max); }
        void Tick() override { reporter_.Tick(); }
        bool StopRequested() override;

    private:
        Reporter& reporter_;
    };

    const SessionRequest& request_;
    Reporter& reporter_;
    std::chrono::steady_clock::time_point started_;
    ReporterWatcher watcher_;
    RunScreen screen_;
    OverlayResourceStore resources_;
    // Where the run got to: what the result and the run log say about it.
    std::unique_ptr<Context> context_;
    std::optional<AdapterIdentity> adapter_;
    std::optional<IdentifiedDevice> device_;
    bool flashCompleted_ = false;
};

}  // namespace vt::cli
