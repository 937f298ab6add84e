#include "cli/commands/StationCommand.h"
#include "cli/commands/ImageFormatAsked.h"

#include <cstdlib>
#include <iostream>

#include "run/ExitStatus.h"
#include "platform/Interrupt.h"
#include "run/RunLog.h"
#include "run/RunRecord.h"
#include "cli/reporting/StationDisplay.h"
#include "station/Station.h"
#include "platform/Terminal.h"

namespace vt::cli {
namespace {

// The unit records in the run log: one line per unit, as a device command's run.
class RunLogOfUnits final : public UnitLog {
public:
    explicit RunLogOfUnits(std::unique_ptr<RunLog> log) : log_(std::move(log)) {}
    bool Write(const UnitRecord& record, std::string& error) override {
        return log_->Append(RunRecordLine(record.result, record.details), error);
    }

private:
    std::unique_ptr<RunLog> log_;
};

bool NoColourAsked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

}  // namespace

int RunStationCommand(const Options& options) {
    StationDisplayKind kind = StationDisplayKind::Lines;
    if (options.json) kind = StationDisplayKind::Json;
    else if (platform::StdoutIsTerminal()) kind = StationDisplayKind::Terminal;
    const auto display = MakeStationDisplay(kind, !NoColourAsked(), std::cout, std::cerr, platform::StdoutColumns);

    StationSettings settings;
    settings.serials = options.stationSerials;
    settings.all = options.allAdapters;
    settings.count = options.count;
    std::string error;
    if (options.imagePath) {
        settings.image = LoadImageFile(*options.imagePath, ImageFormatAsked(options.imageFormat), error);
        if (!settings.image) {
            display->Note(error);
            return kExitFailure;
        }
    }
    // A station asked to keep a log that cannot fails before any adapter opens.
    std::unique_ptr<RunLogOfUnits> log;
    if (options.logPath) {
        auto runLog = RunLog::Open(*options.logPath, error);
        if (!runLog) {
            display->Note(error + "; no adapter was opened");
            return kExitFailure;
        }
        log = std::make_unique<RunLogOfUnits>(std::move(runLog));
    }
    // An emulated station keeps the pace of the real one unless told otherwise: at
    // instant speed its idle adapters would spin through virtual time.
    DriverChoice driver = options.driver;
    driver.emulatorSpeed = EmulatorSpeed::RealTime;
    const DriverFactory makeDriver = [&driver](std::string& why) { return CreateDriver(driver, why); };

    platform::InstallInterruptHandler();
    const int status = RunStation(settings, makeDriver, *display, log.get());
    platform::RemoveInterruptHandler();
    return status;
}

}  // namespace vt::cli
