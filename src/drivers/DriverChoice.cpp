#include "drivers/DriverChoice.h"

#include <algorithm>
#include <cstdlib>

#include "core/ListedWithOr.h"
#include "drivers/D2xxDriver.h"
#include "drivers/LibftdiBackend.h"
#include "emulator/EmulatorDriver.h"
#include "files/WholeFile.h"

namespace vt {
namespace {

// A library the user named must load, whichever backend is asked for: a wrong path
// would otherwise pass unnoticed, and auto would quietly use libftdi instead.
bool NamedD2xxLibraryLoads(std::unique_ptr<D2xxLibrary>& library, std::string& error) {
    const char* named = std::getenv(std::string(kD2xxPathVariable).c_str());
    if (named == nullptr || *named == '\0') return true;
    std::string loadError;
    library = D2xxLibrary::Load(named, loadError);
    if (!library) error = std::string(kD2xxPathVariable) + ": " + loadError;
    return library != nullptr;
}

// The files an emulated set-up writes at close must be writable before anything is
// opened, so that a run never ends with its result and no dump.
bool EmulatorFilesWritable(const emu::EmulatorSetup& setup, std::string& error) {
    for (const auto& [key, path] : {std::pair{"dump", &setup.dumpPath}, std::pair{"calls", &setup.callsPath}}) {
        if (path->empty()) continue;
        if (const auto why = files::CheckFileTarget(*path); !why.empty()) {
            error = "emulator set-up \"" + std::string(key) + "=" + *path + "\": cannot write there: " + why;
            return false;
        }
    }
    return true;
}

std::unique_ptr<AdapterDriver> CreateEmulatorDriver(const DriverChoice& choice, std::string& error,
                                                    DriverProblem& problem) {
    auto emulator = emu::CreateEmulator(choice.emulateSpec.value_or(""), choice.emulatorSpeed, error);
    if (!emulator) {
        problem = DriverProblem::EmulatorSetup;
        return nullptr;
    }
    if (!EmulatorFilesWritable(emulator->Setup(), error)) {
        problem = DriverProblem::EmulatorFile;
        return nullptr;
    }
    // The front ends never look at the record of calls; only calls=PATH wants it.
    if (emulator->Setup().callsPath.empty()) emulator->KeepNoCallRecord();
    return emulator;
}

}  // namespace

std::string DriverNameList() { return ListedWithOr(DriverNames()); }

std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error) {
    DriverProblem ignored = DriverProblem::None;
    return CreateDriver(choice, error, ignored);
}

std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error, DriverProblem& problem) {
    problem = DriverProblem::None;
    const std::string& name = choice.name;
    if (std::ranges::find(DriverNames(), name) == DriverNames().end()) {
        error = "unknown driver '" + name + "' (expected " + DriverNameList() + ")";
        problem = DriverProblem::Choice;
        return nullptr;
    }
    if (choice.emulateSpec && name != "auto" && name != "emulator") {
        error = "--emulate runs on the emulator and cannot be combined with --driver " + name;
        problem = DriverProblem::Choice;
        return nullptr;
    }
    std::unique_ptr<D2xxLibrary> library;
    if (!NamedD2xxLibraryLoads(library, error)) {
        problem = DriverProblem::NamedLibrary;
        return nullptr;
    }
    if (choice.emulateSpec || name == "emulator") return CreateEmulatorDriver(choice, error, problem);
    if (name == "libftdi") {
        auto backend = CreateLibftdiBackend(error);
        if (!backend) problem = DriverProblem::Library;
        return backend;
    }

    std::string loadError;
    if (!library) library = D2xxLibrary::Load(D2xxLibrary::DefaultPath(), loadError);
    if (library) return std::make_unique<D2xxDriver>(std::move(library));
    problem = DriverProblem::Library;
    if (name == "d2xx") {
        error = loadError;
        return nullptr;
    }
    auto fallback = CreateLibftdiBackend(error);
    if (fallback) {
        problem = DriverProblem::None;
    } else {
        error = loadError;  // nothing to fall back to: the D2XX library is the driver
    }
    return fallback;
}

}  // namespace vt
