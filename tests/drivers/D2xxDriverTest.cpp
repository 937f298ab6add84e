// The D2XX backend on a stand-in for the vendor's library (built with the tests, it
// answers from the emulator), and the driver choice the front ends make.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "drivers/D2xxDriver.h"
#include "drivers/DriverChoice.h"
#include "emulator/EmulatorDriver.h"
#include "flash/FlashDevice.h"
#include "flash/ReadBack.h"
#include "identify/CheckDevice.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"
#include "support/RecordingScreen.h"
#include "support/ScopedEnv.h"
#include "support/SharedLibrary.h"
#include "support/Scratch.h"

using namespace vt;
using ::testing::HasSubstr;

namespace {

using test::ScopedEnv;

#if defined(_WIN32)
constexpr bool kLibftdiBuilt = false;  // the Windows build's one driver is the D2XX library
#else
constexpr bool kLibftdiBuilt = true;
#endif

// The d2xx backend on the library VANTORELLE_D2XX_LIBRARY names at the time.
std::unique_ptr<AdapterDriver> CreateD2xxDriver(std::string& error) {
    DriverChoice choice;
    choice.name = "d2xx";
    return CreateDriver(choice, error);
}

// The D2XX backend on the stand-in library, with the emulated set-up `setup` behind
// it, opened as the front ends open it.
struct StandInRig {
    explicit StandInRig(const std::string& setup) : env("VANTORELLE_STANDIN_SETUP", setup) {
        std::string error;
        driver = CreateD2xxDriver(error);
        if (!driver) throw std::runtime_error(error);
        context = std::make_unique<Context>(*driver, screen, BuiltInResources());
        OpenAdapter(*context);
    }
    ScopedEnv env;
    std::unique_ptr<AdapterDriver> driver;
    test::RecordingScreen screen;
    std::unique_ptr<Context> context;
};

// The thirteen it needs, then the three optional device-information calls.
TEST(D2xxLibrary, ResolvesTheThirteenFunctionsThenTheDeviceInformationCalls) {
    const test::SharedLibrary module(VT_STANDIN_PATH);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    std::vector<std::string> asked;
    D2xxFunctions functions;
    std::string error;
    const bool bound = D2xxLibrary::Bind(
        [&](const char* name) {
            asked.emplace_back(name);
            return module.Find(name);
        },
        functions, error);
    EXPECT_TRUE(bound) << error;
    EXPECT_EQ(asked, (std::vector<std::string>{"FT_OpenEx", "FT_SetBitMode", "FT_SetBaudRate", "FT_SetFlowControl",
                                               "FT_SetLatencyTimer", "FT_SetUSBParameters",
                                               "FT_SetDataCharacteristics", "FT_SetChars", "FT_SetTimeouts",
                                               "FT_Write", "FT_Read", "FT_Purge", "FT_Close",
                                               "FT_CreateDeviceInfoList", "FT_GetDeviceInfoDetail",
                                               "FT_GetDeviceInfo"}));
    EXPECT_TRUE(functions.HasDeviceList());
    EXPECT_NE(functions.getDeviceInfo, nullptr);
}

TEST(D2xxLibrary, RefusesALibraryThatLacksOneOrIsMissing) {
    std::string error;
    EXPECT_EQ(D2xxLibrary::Load(VT_STANDIN_WITHOUT_PURGE_PATH, error), nullptr);
    EXPECT_THAT(error, HasSubstr("FT_Purge"));
    EXPECT_EQ(D2xxLibrary::Load("/nonexistent/libftd2xx.so", error), nullptr);
    EXPECT_THAT(error, HasSubstr("/nonexistent/libftd2xx.so"));
}

struct ChoiceCase {
    const char* name;
    std::optional<std::string> emulate;
    const char* library;      // VANTORELLE_D2XX_LIBRARY
    const char* backend;      // expected Name(), or nullptr when refused
    const char* errorPart;    // expected in the error when refused
};

TEST(DriverChoice, PicksTheBackendTheFrontEndAskedFor) {
    const char* missing = "/nonexistent/libftd2xx.so";
    // Where the build has no libftdi1 the name is not offered at all.
    const char* noLibftdi = "unknown driver 'libftdi' (expected auto, d2xx or emulator)";
    const std::vector<ChoiceCase> cases{
        {"auto", std::nullopt, VT_STANDIN_PATH, "d2xx", nullptr},
        // A library that was named but does not load is refused under every choice.
        {"auto", std::nullopt, missing, nullptr, missing},
        {"libftdi", std::nullopt, missing, nullptr, kLibftdiBuilt ? missing : noLibftdi},
        {"emulator", std::nullopt, VT_STANDIN_WITHOUT_PURGE_PATH, nullptr, "FT_Purge"},
        {"d2xx", std::nullopt, VT_STANDIN_PATH, "d2xx", nullptr},
        {"d2xx", std::nullopt, missing, nullptr, missing},
        {"libftdi", std::nullopt, VT_STANDIN_PATH, kLibftdiBuilt ? "libftdi" : nullptr, noLibftdi},
        {"emulator", std::nullopt, VT_STANDIN_PATH, "emulator", nullptr},
        {"auto", "device=32", VT_STANDIN_PATH, "emulator", nullptr},
        {"emulator", "type=300", VT_STANDIN_PATH, nullptr, "type=300"},
        {"libftdi", "", missing, nullptr, kLibftdiBuilt ? "--emulate" : noLibftdi},
        {"serial", std::nullopt, missing, nullptr, "unknown driver 'serial'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " emulate=" << c.emulate.value_or("(none)") << " library="
                                        << c.library);
        ScopedEnv env("VANTORELLE_D2XX_LIBRARY", c.library);
        DriverChoice choice;
        choice.name = c.name;
        choice.emulateSpec = c.emulate;
        std::string error;
        const auto driver = CreateDriver(choice, error);
        if (c.backend == nullptr) {
            EXPECT_EQ(driver, nullptr);
            EXPECT_THAT(error, HasSubstr(c.errorPart));
            continue;
        }
        ASSERT_NE(driver, nullptr) << error;
        EXPECT_EQ(driver->Name(), c.backend);
        EXPECT_EQ(driver->IsEmulated(), std::string(c.backend) == "emulator");
    }
}

// An emulator made for a front end keeps its record of calls only when calls=PATH
// asks for it, and works the same either way: a station that runs for days without
// calls= would otherwise hold the fullest record the emulator keeps.
TEST(DriverChoice, AnEmulatorKeepsItsCallRecordOnlyForCallsPath) {
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", "");
    const std::string path = (vt::test::ScratchRoot() / "choice-calls.txt").string();
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "calls=PATH" : "no calls=");
        std::remove(path.c_str());
        DriverChoice choice;
        choice.name = "emulator";
        choice.emulateSpec = std::string("device=12") + (recorded ? ",calls=" + path : "");
        std::string error;
        const auto driver = CreateDriver(choice, error);
        ASSERT_NE(driver, nullptr) << error;
        test::RecordingScreen screen;
        Context context(*driver, screen, BuiltInResources());
        OpenAdapter(context);
        CheckDevice(context);
        ASSERT_EQ(context.state.OperationResult, 0);
        FlashDevice(context);
        EXPECT_EQ(context.state.OperationResult, 0);
        CloseAdapter(context);

        const auto& calls = dynamic_cast<const emu::EmulatorDriver&>(*driver).Calls();
        std::ifstream written(path);
        const auto lines = std::count(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>(), '\n');
        if (recorded) {
            EXPECT_GT(calls.size(), 100u);
            EXPECT_EQ(static_cast<std::size_t>(lines), calls.size());
            EXPECT_EQ(calls.front().name, "FT_OpenEx");
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls.front().name, "FT_Close");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

#if defined(_WIN32)
// With no library named, Windows finds ftd2xx.dll where its loader looks: the program's
// folder, the system folders, then PATH (where the vendor's installer may leave it).
TEST(DriverChoice, FindsFtd2xxDllWhereTheLoaderLooksWhenNoneIsNamed) {
    const std::string standInFolder = std::filesystem::path(VT_STANDIN_PATH).parent_path().string();
    const char* path = std::getenv("PATH");
    ScopedEnv searched("PATH", standInFolder + ";" + (path != nullptr ? path : ""));
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", "");
    std::string error;
    const auto driver = CreateDriver(DriverChoice{}, error);
    ASSERT_NE(driver, nullptr) << error;
    EXPECT_EQ(driver->Name(), "d2xx");
}
#endif

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FlashCase {
    const char* setup;
    int imageId;
    std::size_t firstWritten;  // image bytes from here to the end are written
};

TEST(D2xxThroughTheLink, IdentifiesAndFlashesAnEmulatedDevice) {
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH);
    // Every plan, over each adapter kind.
    const FlashCase cases[] = {
        {"device=1", 100, 0},
        {"device=9,adapter=telemetry", 105, 32},
        {"device=12,adapter=serial", 106, 3072},
        {"device=17", 107, 3072},
        {"device=139,adapter=serial", 212, 0},
        {"device=32,adapter=serial", 300, 2048},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.setup);
        const std::string dump = (vt::test::ScratchRoot() / ("d2xx-flash-" + std::to_string(c.imageId) + ".bin")).string();
        std::remove(dump.c_str());
        StandInRig rig(std::string(c.setup) + ",dump=" + dump);
        Context& context = *rig.context;
        auto& screen = rig.screen;
        auto& s = context.state;
        ASSERT_EQ(s.LinkStatus, FT_OK);
        CheckDevice(context);
        ASSERT_EQ(s.OperationResult, 0);
        ASSERT_EQ(s.FirmwareImageId, c.imageId);
        FlashDevice(context);
        EXPECT_EQ(s.OperationResult, 0);
        // What the plan wrote: the decoded image, with the device's own bytes carried over
        // where the plan keeps them.
        const std::vector<std::uint8_t> image = s.ImageBuffer;
        EXPECT_TRUE(screen.messages.empty());
        CloseAdapter(context);

        const auto memory = ReadFile(dump);
        ASSERT_EQ(memory.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin() + c.firstWritten, image.end(), memory.begin() + c.firstWritten));
    }
}

TEST(D2xxList, ProbesTheThreeDescriptions) {
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH);
    ScopedEnv setup("VANTORELLE_STANDIN_SETUP", "adapter=telemetry+serial");
    std::string error;
    const auto driver = CreateD2xxDriver(error);
    ASSERT_NE(driver, nullptr) << error;
    const auto list = driver->ListAdapters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].description, "Vantorelle Telemetry Station");
    EXPECT_EQ(list[1].description, "Vantorelle Serial Link");
    EXPECT_EQ(list[0].openStatus, FT_OK);
    EXPECT_EQ(list[1].openStatus, FT_OK);
}

}  // namespace

TEST(D2xxThroughTheLink, FailuresReachTheUserAsOnAnyBackend) {
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH);
    struct Case {
        const char* setup;
        bool flash;
        test::ShownMessage message;
    };
    const Case cases[] = {
        {"device=1,faults=noreply@1", false, {"No device detected!", "Check Device"}},
        {"device=1,if=31:9", false, {"This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!"}},
        {"device=32,faults=refuse@4-53", true, {"Device write error!  Data is corrupted!", "Write Failure!"}},
        {"device=32,faults=noreply@4-53", true, {"Device communication error - Corruption possible!", "Update Failure!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        StandInRig rig(c.setup);
        Context& context = *rig.context;
        auto& screen = rig.screen;
        ASSERT_EQ(context.state.LinkStatus, FT_OK);
        CheckDevice(context);
        if (c.flash) {
            ASSERT_EQ(context.state.OperationResult, 0);
            FlashDevice(context);
        }
        EXPECT_NE(context.state.OperationResult, 0);
        EXPECT_EQ(screen.messages, (std::vector<test::ShownMessage>{c.message}));
        CloseAdapter(context);
    }
}

namespace {

struct D2xxSerialCase {
    const char* attached;
    const char* serial;
    FtStatus status;
    std::uint8_t kind;
};

// The same adapter choice and backup as on the emulator, through the vendor-shaped
// library: FT_OpenEx by serial number and FT_GetDeviceInfo for the kind; the backup
// equals the memory the stand-in's device dumps at close.
TEST(D2xxThroughTheLink, OpensBySerialAndReadsTheWholeDevice) {
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH);
    const D2xxSerialCase cases[] = {
        {"serial", "EMU1", FT_OK, kSerialLink},
        {"programmer+telemetry", "EMU2", FT_OK, kTelemetryStation},
        {"programmer+telemetry+serial", "EMU3", FT_OK, kSerialLink},
        {"programmer+telemetry+serial", "EMU4", FT_DEVICE_NOT_FOUND, kNoAdapter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attached) + " " + c.serial);
        const std::string dump = (vt::test::ScratchRoot() / (std::string("d2xx-read-") + c.serial + ".bin")).string();
        std::remove(dump.c_str());
        ScopedEnv setup("VANTORELLE_STANDIN_SETUP", std::string("device=17,adapter=") + c.attached + ",dump=" + dump);
        std::string error;
        const auto driver = CreateD2xxDriver(error);
        ASSERT_NE(driver, nullptr) << error;
        test::RecordingScreen screen;
        Context context(*driver, screen, BuiltInResources());
        OpenAdapterBySerial(context, c.serial);
        EXPECT_EQ(context.state.LinkStatus, c.status);
        EXPECT_EQ(context.state.AdapterKind, c.kind);
        if (c.status != FT_OK) continue;
        CheckDevice(context);
        ASSERT_EQ(context.state.OperationResult, 0);
        ReadDeviceMemory(context, WholeMemory(context.state));
        EXPECT_EQ(context.state.OperationResult, 0);
        const auto backup = context.state.DeviceMemory;
        CloseAdapter(context);
        EXPECT_EQ(backup, ReadFile(dump));
        EXPECT_EQ(backup.size(), 16384u);
    }
}

// With the device-information calls the list comes from the library's device list:
// an adapter open elsewhere is "in use" by its flags, and none is opened to look.
TEST(D2xxList, TellsInUseFromTheFlagsAndOpensNone) {
    const auto calls = vt::test::ScratchRoot() / "d2xx-list-calls.txt";
    std::filesystem::remove(calls);
    ScopedEnv library("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH);
    ScopedEnv setup("VANTORELLE_STANDIN_SETUP", "adapter=programmer:busy+serial,calls=" + calls.string());
    std::string error;
    const auto driver = CreateD2xxDriver(error);
    ASSERT_NE(driver, nullptr) << error;
    const auto list = driver->ListAdapters();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].access, AdapterAccess::InUse);
    EXPECT_EQ(list[0].openStatus, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(list[1].access, AdapterAccess::Free);
    EXPECT_EQ(list[1].openStatus, FT_OK);
    EXPECT_FALSE(std::filesystem::exists(calls)) << "an adapter was opened to list it";
}

// list names each adapter's serial when the library has the device-information calls,
// and says it cannot when it lacks them.
TEST(D2xxList, ShowsSerialsOrSaysTheLibraryCannot) {
    ScopedEnv setup("VANTORELLE_STANDIN_SETUP", "adapter=programmer+serial");
    for (const bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo ? "with the information calls" : "without them");
        ScopedEnv library("VANTORELLE_D2XX_LIBRARY", withInfo ? VT_STANDIN_PATH : VT_STANDIN_WITHOUT_INFO_PATH);
        std::string error;
        const auto driver = CreateD2xxDriver(error);
        ASSERT_NE(driver, nullptr) << error;
        const auto list = driver->ListAdapters();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].description, "Vantorelle Device Programmer");
        EXPECT_EQ(list[1].description, "Vantorelle Serial Link");
        for (const auto& listing : list) EXPECT_EQ(listing.openStatus, FT_OK);
        if (withInfo) {
            EXPECT_EQ(list[0].serial, "EMU1");
            EXPECT_EQ(list[1].serial, "EMU2");
            EXPECT_TRUE(list[0].warnings.empty());
        } else {
            EXPECT_EQ(list[0].serial, "");
            ASSERT_EQ(list[0].warnings.size(), 1u);
            EXPECT_THAT(list[0].warnings[0], HasSubstr("no device-information calls"));
        }
        // Without FT_GetDeviceInfo the kind of an adapter opened by serial is unknown.
        test::RecordingScreen screen;
        Context context(*driver, screen, BuiltInResources());
        OpenAdapterBySerial(context, "EMU2");
        EXPECT_EQ(context.state.LinkStatus, withInfo ? FT_OK : FT_NOT_SUPPORTED);
        CloseAdapter(context);
    }
}

}  // namespace
