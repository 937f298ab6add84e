// --adapter in the window: the adapter with that serial is the one opened; without
// it the search is as before.

#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "emulator/EmulatorDriver.h"

namespace vt::test {
namespace {

// One row of the table below: the serial given as --adapter, whether Form_Load then succeeds, and
// which kind of adapter the emulator reports as opened.
struct WindowSerialCase {
    const char* serial;  // empty: no --adapter
    bool opens;
    AdapterKindCode kind;
};

TEST(WindowAdapterChoice, OpensTheAdapterWithTheSerialGiven) {
    TestApplication();
    // The emulator carries a programmer and a serial link: with no serial the programmer is
    // opened, EMU2 selects the serial link, and EMU3 matches neither, so nothing opens.
    const WindowSerialCase cases[] = {{"", true, kDeviceProgrammer},
                                      {"EMU2", true, kSerialLink},
                                      {"EMU3", false, kNoAdapter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("serial '") + c.serial + "'");
        std::string error;
        auto emulator = emu::CreateEmulator("device=1,adapter=programmer+serial", EmulatorSpeed::Instant, error);
        ASSERT_NE(emulator, nullptr) << error;
        // Taken before the move so that the open kind can still be read once the CountingDriver
        // owns the emulator.
        emu::EmulatorDriver& emu = *emulator;
        CountingDriver driver(std::move(emulator));
        QTemporaryDir lockFolder;
        window::InstanceLock lock(lockFolder.filePath("updater.lock"));
        RecordingPresenter presenter;
        window::frmStart window(driver, BuiltInResources(), presenter, lock, QStringLiteral("vantorelle-updater"));
        // An empty serial leaves the window's own search in place.
        if (*c.serial != '\0') window.SetAdapterSerial(c.serial);
        EXPECT_EQ(window.Form_Load(), c.opens);
        EXPECT_EQ(emu.OpenKind(), c.kind);
        // A failed load shows exactly one box; a successful one shows none.
        EXPECT_EQ(presenter.boxes.size(), c.opens ? 0u : 1u);
    }
}

}  // namespace
}  // namespace vt::test
