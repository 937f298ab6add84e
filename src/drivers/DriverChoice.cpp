#include "drivers/DriverChoice.h"

#include "drivers/D2xxDriver.h"
#include "drivers/LibftdiBackend.h"
#include "emulator/EmulatorDriver.h"

namespace vt {

std::unique_ptr<AdapterDriver> CreateDriver(const DriverChoice& choice, std::string& error) {
    const std::string& name = choice.name;
    if (name != "auto" && name != "libftdi" && name != "d2xx" && name != "emulator") {
        error = "unknown driver '" + name + "' (expected auto, libftdi, d2xx or emulator)";
        return nullptr;
    }
    if (choice.emulateSpec && name != "auto" && name != "emulator") {
        error = "--emulate runs on the emulator and cannot be combined with --driver " + name;
        return nullptr;
    }
    if (choice.emulateSpec || name == "emulator") {
        return emu::CreateEmulator(choice.emulateSpec.value_or(""), choice.emulatorSpeed, error);
    }
    if (name == "libftdi") return CreateLibftdiBackend(error);

    std::string loadError;
    auto library = D2xxLibrary::Load(D2xxLibrary::DefaultPath(), loadError);
    if (library) return std::make_unique<D2xxDriver>(std::move(library));
    if (name == "d2xx") {
        error = loadError;
        return nullptr;
    }
    auto fallback = CreateLibftdiBackend(error);
    if (!fallback) error = loadError;  // nothing to fall back to: the D2XX library is the driver
    return fallback;
}

}  // namespace vt
