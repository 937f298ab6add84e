// SIGTERM, SIGHUP and SIGINT reach the window as a close request: while idle it closes as its
// close box does; during a flash the close is refused, the flash runs to its end and
// its outcome is shown before the window goes.

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include "WindowFixture.h"
#include "emulator/EmulatorDriver.h"
#include "flash/FlashRig.h"
#include "platform/TerminationSignals.h"
#include "images/BuiltInResources.h"
#include "support/FlashedMemory.h"

namespace vt::test {
namespace {

class WindowSignal : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    // The window on the emulated set-up `spec`, its memory in reach, taking signals.
    bool StartWatching(const char* spec) {
        TestApplication();
        std::string error;
        auto inner = emu::CreateEmulator(spec, EmulatorSpeed::Instant, error);
        if (!inner) {
            ADD_FAILURE() << error;
            return false;
        }
        emulator = inner.get();
        driver = std::make_unique<CountingDriver>(std::move(inner));
        lock = std::make_unique<window::InstanceLock>(lockFolder.filePath("updater.lock"));
        window = std::make_unique<window::frmStart>(*driver, BuiltInResources(), presenter, *lock,
                                                     QStringLiteral("vantorelle-updater"));
        presenter.window = window.get();
        ended = std::make_unique<QSignalSpy>(window.get(), &window::frmStart::Ended);
        window->CloseOnTerminationSignals(termination);
        if (!window->Form_Load()) return false;
        window->show();
        return true;
    }

    // Lets the event loop run until the program is to end, for at most two seconds.
    void RunUntilEnded() {
        const QDeadlineTimer deadline(2000);
        while (ended->count() == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    void TearDown() override { window.reset(); }  // its notifier watches `termination`

    platform::TerminationSignals termination;
    emu::EmulatorDriver* emulator = nullptr;
};

TEST_P(WindowSignal, WhileIdleClosesTheWindowAsTheCloseBoxDoes) {
    ASSERT_TRUE(StartWatching("device=1"));
    ASSERT_EQ(kill(getpid(), GetParam()), 0);
    RunUntilEnded();
    EXPECT_EQ(ended->count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(driver->closes, 1);
    EXPECT_FALSE(emulator->IsOpen());
}

TEST_P(WindowSignal, MidFlashLetsTheFlashCompleteAndShowsItsOutcome) {
    ASSERT_TRUE(StartWatching("device=1"));
    Click(kFindDevice);
    const std::vector<std::uint8_t> before = emulator->Memory();
    QString statusAfterSignal;
    driver->onWrite = [&](int n) {
        if (n == 100) kill(getpid(), GetParam());
        if (n == 300) statusAfterSignal = StatusText()->text();
    };
    Click(kFlashDevice);
    EXPECT_EQ(statusAfterSignal, QStringLiteral("Flashing device... (closes when done)"));

    const SharedState& s = window->State();
    EXPECT_EQ(s.OperationResult, 0);
    EXPECT_TRUE(HoldsImage(emulator->Memory(), before, DecodedImage(s.FirmwareImageId, s.ImageWordCount),
                           s.FirmwareImageId));
    EXPECT_EQ(driver->closes, 1);
    EXPECT_FALSE(emulator->IsOpen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(StatusText()->text(), QStringLiteral("Flash Complete!"));
    EXPECT_TRUE(Button(kOk)->isVisible());
    EXPECT_EQ(ended->count(), 0);
    EXPECT_TRUE(presenter.boxes.empty());

    Click(kOk);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ended->count(), 1);
    EXPECT_EQ(driver->closes, 1);
    EXPECT_EQ(driver->callsAfterClose, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace vt::test
