#include "cli/commands/StationCommand.h"
#include "cli/commands/ImageFormatAsked.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "run/ExitStatus.h"
#include "run/Outcome.h"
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
            display->Hint(HintText(Hint::RefusedImage));
            return kExitFailure;
        }
    }
    // A station asked to keep a log that cannot fails before any adapter opens.
    std::unique_ptr<RunLogOfUnits> log;
    if (options.logPath) {
        auto runLog = RunLog::Open(*options.logPath, error);
        if (!runLog) {
            display->Note(error + "; no adapter was opened");
            display->Hint(HintText(Hint::LogFile));
            return kExitFailure;
        }
        log = std::make_unique<RunLogOfUnits>(std::move(runLog));
    }
    // An emulated station keeps the pace of the real one unless told otherwise: at
    // instant speed its idle adapters would spin through virtual time.
    DriverChoice driver = options.driver;
    driver.emulatorSpeed = EmulatorSpeed::RealTime;
    // The first driver, the one the station lists with, is made here: a backend that
    // cannot be made ends the station with the advice for why.
    DriverProblem problem = DriverProblem::None;
    auto first = std::make_shared<std::unique_ptr<AdapterDriver>>(CreateDriver(driver, error, problem));
    if (!*first) {
        display->Note(error);
        display->Hint(HintText(HintForDriver(problem)));
        return kExitUsage;
    }
    const DriverFactory makeDriver = [&driver, first](std::string& why) {
        return *first ? std::move(*first) : CreateDriver(driver, why);
    };

    platform::InstallInterruptHandler();
    const int status = RunStation(settings, makeDriver, *display, log.get());
    platform::RemoveInterruptHandler();
    return status;
}

}  // namespace vt::cli
