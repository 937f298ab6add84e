#include "cli/StationCommand.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/Station.h"
#include "cli/Terminal.h"

namespace vt::cli {
namespace {

// The unit records, one JSON line each, appended to the file.
class FileUnitLog final : public UnitLog {
public:
    explicit FileUnitLog(const std::string& path) : path_(path), out_(path, std::ios::app | std::ios::binary) {}

    bool Ready() const { return out_.is_open(); }
    bool Write(const UnitRecord& record, std::string& error) override {
        // One line goes out whole: built first, then written and flushed at once.
        const std::string line = UnitRecordLine(record) + "\n";
        out_.write(line.data(), static_cast<std::streamsize>(line.size()));
        out_.flush();
        if (out_) return true;
        error = "cannot append to " + path_;
        return false;
    }

private:
    std::string path_;
    std::ofstream out_;
};

bool NoColourAsked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

}  // namespace

int RunStationCommand(const Options& options) {
    StationDisplayKind kind = StationDisplayKind::Lines;
    if (options.json) kind = StationDisplayKind::Json;
    else if (StdoutIsTerminal()) kind = StationDisplayKind::Terminal;
    const auto display = MakeStationDisplay(kind, !NoColourAsked(), std::cout, std::cerr);

    StationSettings settings;
    settings.serials = options.stationSerials;
    settings.all = options.allAdapters;
    settings.count = options.count;
    std::string error;
    if (options.imagePath) {
        settings.image = LoadImageFile(*options.imagePath, options.imageFormat, error);
        if (!settings.image) {
            display->Note(error);
            return kExitFailure;
        }
    }
    std::unique_ptr<FileUnitLog> log;
    if (options.logPath) {
        log = std::make_unique<FileUnitLog>(*options.logPath);
        if (!log->Ready()) {
            display->Note("cannot open the log " + *options.logPath + " for appending; no adapter was opened");
            return kExitUsage;
        }
    }
    // An emulated station keeps the pace of the real one unless told otherwise: at
    // instant speed its idle adapters would spin through virtual time.
    DriverChoice driver = options.driver;
    driver.emulatorSpeed = EmulatorSpeed::RealTime;
    const DriverFactory makeDriver = [&driver](std::string& why) { return CreateDriver(driver, why); };

    InstallInterruptHandler();
    const int status = RunStation(settings, makeDriver, *display, log.get());
    RemoveInterruptHandler();
    return status;
}

}  // namespace vt::cli
