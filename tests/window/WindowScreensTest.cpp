// The window's screens as the user moves through them with the four buttons.

#include <QScreen>
#include <QTimer>

#include "WindowFixture.h"
#include "core/Version.h"

namespace vt::test {
namespace {

using Buttons = std::array<bool, kButtonCount>;

struct Rect {
    const char* control;
    int left, top, width, height;  // pixels at 96 dpi
};

TEST_F(WindowTest, OpensAsAFixedDialogWithTheControlsWhereTheyBelong) {
    ASSERT_TRUE(Start("device=1"));
    // The fixture runs on the emulator, which the caption marks.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Vantorelle\u00AE Firmware Updater v%1.%2 [emulated]").arg(kVersionMajor).arg(kVersionMinor));
    EXPECT_EQ(window->size(), QSize(314, 268));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const auto flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->frameGeometry().center(), window->screen()->availableGeometry().center());

    const Rect expected[] = {
        {"Picture1", 75, 24, 164, 124},   {"DeviceName", 25, 160, 265, 17}, {"StatusText", 24, 184, 265, 17},
        {"Button0", 97, 216, 121, 33},    {"Button1", 41, 216, 97, 33},     {"Button2", 177, 216, 97, 33},
        {"Button3", 121, 216, 72, 33},    {"ProgressBar", 73, 218, 169, 29},
    };
    for (const auto& r : expected) {
        EXPECT_EQ(Control<QWidget>(r.control)->geometry(), QRect(r.left, r.top, r.width, r.height)) << r.control;
    }
    const char* captions[] = {"Find Device", "Flash Device", "Abort Flash", "Ok!"};
    for (int i = 0; i < kButtonCount; ++i) EXPECT_EQ(Button(i)->text(), QString::fromLatin1(captions[i]));
    EXPECT_EQ(ProgressBar()->toolTip(), QStringLiteral("This bar shows the current progress of an operation."));
    EXPECT_EQ(StatusText()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(DeviceName()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    ExpectIdle();
    ExpectTextsFit();
    EXPECT_TRUE(presenter.boxes.empty());
}

struct Device {
    const char* spec;
    const char* name;
    int picture;
    const char* family;  // start of the version line
    int progressMax;
    int lastProgress;  // the byte plans stop one verify block short of the maximum
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.spec; }

class FullRound : public WindowTest, public ::testing::WithParamInterface<Device> {};

TEST_P(FullRound, FindFlashOkReturnsToIdle) {
    const Device d = GetParam();
    ASSERT_TRUE(Start(d.spec));
    int highestValue = 0;
    QObject::connect(ProgressBar(), &QProgressBar::valueChanged, [&](int v) { highestValue = std::max(highestValue, v); });

    Click(kFindDevice);
    auto s = Screen();
    EXPECT_TRUE(s.status.startsWith(QString::fromLatin1(d.family))) << s.status.toStdString();
    EXPECT_EQ(s.deviceName, QString::fromLatin1(d.name));
    EXPECT_EQ(s.picture, d.picture);
    EXPECT_EQ(s.buttons, (Buttons{false, true, true, false}));
    EXPECT_FALSE(s.progress);
    ExpectTextsFit();

    Click(kFlashDevice);
    EXPECT_EQ(window->State().OperationResult, 0);
    EXPECT_EQ(ProgressBar()->maximum(), d.progressMax);
    EXPECT_EQ(highestValue, d.lastProgress);
    s = Screen();
    EXPECT_EQ(s.status, QStringLiteral("Flash Complete!"));
    EXPECT_EQ(s.deviceName, QString::fromLatin1(d.name));
    EXPECT_EQ(s.picture, d.picture);
    EXPECT_EQ(s.buttons, (Buttons{false, false, false, true}));
    EXPECT_FALSE(s.progress);

    Click(kOk);
    ExpectIdle();
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(driver->closes, 0);
    EXPECT_EQ(ended->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, FullRound,
                         ::testing::Values(Device{"device=1", "Unit A02", 102, "Receiver: v", 2212, 2212},
                                           Device{"device=32", "Unit F01", 300, "Expander: v", 28672, 28656}));

// The vendor's library, stood in for by a test library that answers from the emulator.
TEST_F(WindowTest, FlashesThroughTheD2xxBackend) {
    ASSERT_EQ(setenv("VANTORELLE_D2XX_LIBRARY", VT_STANDIN_PATH, 1), 0);
    ASSERT_EQ(setenv("VANTORELLE_STANDIN_SETUP", "device=139", 1), 0);
    const bool started = StartWith(DriverChoice{"d2xx", std::nullopt, EmulatorSpeed::Instant});
    unsetenv("VANTORELLE_D2XX_LIBRARY");
    unsetenv("VANTORELLE_STANDIN_SETUP");
    ASSERT_TRUE(started);
    EXPECT_EQ(driver->Name(), "d2xx");
    Click(kFindDevice);
    EXPECT_EQ(Screen().deviceName, QStringLiteral("Unit G11"));
    Click(kFlashDevice);
    EXPECT_EQ(Screen().status, QStringLiteral("Flash Complete!"));
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(WindowTest, AbortFlashReturnsToIdleWithoutSendingAFrame) {
    ASSERT_TRUE(Start("device=1"));
    Click(kFindDevice);
    const int framesBefore = driver->writes;
    Click(kAbortFlash);
    ExpectIdle();
    EXPECT_EQ(driver->writes, framesBefore);
    // The next round starts from a clean idle screen and identifies again.
    Click(kFindDevice);
    EXPECT_EQ(Screen().buttons, (Buttons{false, true, true, false}));
}

TEST_F(WindowTest, TheProgressBarShowsDuringTheFlashAndNoButtonDoes) {
    ASSERT_TRUE(Start("device=1"));
    Click(kFindDevice);
    std::vector<ShownScreen> seen;
    driver->onWrite = [&](int n) {
        if (n % 500 == 0) seen.push_back(Screen());
    };
    Click(kFlashDevice);
    ASSERT_FALSE(seen.empty());
    for (const auto& s : seen) {
        EXPECT_EQ(s.status, QStringLiteral("Flashing device..."));
        EXPECT_EQ(s.buttons, (Buttons{false, false, false, false}));
        EXPECT_TRUE(s.progress);
    }
}

// The engines ask the window to pass events on after every block. Each pass of the
// event loop polls the platform, and at real speed a flash makes hundreds of them a
// second; the window passes events on every few blocks instead, still often enough
// that what arrives meanwhile is answered (the close and signal tests hold it to 200
// frames).
TEST_F(WindowTest, TheFlashRunsTheEventLoopEveryFewBlocksNotEveryBlock) {
    ASSERT_TRUE(Start("device=1"));
    Click(kFindDevice);
    int passes = 0;
    QTimer everyPass;  // a timer of no interval fires once in every pass of the loop
    everyPass.setInterval(0);
    QObject::connect(&everyPass, &QTimer::timeout, [&] { ++passes; });
    everyPass.start();
    const int framesBefore = driver->writes;
    std::vector<int> passesAt;  // passes seen by every 100th frame of the flash
    driver->onWrite = [&](int n) {
        if ((n - framesBefore) % 100 == 0) passesAt.push_back(passes);
    };
    Click(kFlashDevice);
    everyPass.stop();
    ASSERT_EQ(Screen().status, QStringLiteral("Flash Complete!"));
    const int frames = driver->writes - framesBefore;
    ASSERT_GT(frames, 1000);
    EXPECT_LT(passes, frames / 4);
    // And none of the flash's stretches of 100 frames went without a pass.
    for (std::size_t i = 1; i < passesAt.size(); ++i) EXPECT_GT(passesAt[i], passesAt[i - 1]) << "frame " << i * 100;
}

struct Failure {
    const char* spec;
    const char* text;
    const char* title;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.spec; }

// Identification failures that send the window back to the idle screen.
class IdentificationFailure : public WindowTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(IdentificationFailure, ShowsOneBoxAndReturnsToIdle) {
    const Failure f = GetParam();
    ASSERT_TRUE(Start(f.spec));
    Click(kFindDevice);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QString::fromLatin1(f.text));
    EXPECT_EQ(presenter.boxes[0].message.title, QString::fromLatin1(f.title));
    EXPECT_EQ(presenter.boxes[0].message.icon, window::MessageIcon::None);
    EXPECT_TRUE(presenter.boxes[0].ownerVisible);
    ExpectIdle();
    EXPECT_EQ(driver->closes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, IdentificationFailure,
    ::testing::Values(Failure{"device=1,faults=noreply@1", "No device detected!", "Check Device"},
                      Failure{"device=1,faults=noreply@2", "Error reading device!", "Read Error"},
                      Failure{"device=12,faults=echo@3", "Error reading device!", "Read Error"},
                      Failure{"device=1,faults=noreply@3", "Error reading device!", "Read Error"},
                      Failure{"device=1,if=31:9", "This device requires v3.x RF firmware upgrade!", "RF Firmware Failure!"},
                      Failure{"device=3", "Device not currently supported for upgrading!", "Device not supported!"}));

TEST_F(WindowTest, RefusedCpuLeavesTheCheckingScreenForAnotherTry) {
    ASSERT_TRUE(Start("device=1,cpu=13"));
    Click(kFindDevice);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QStringLiteral("This device does not have a flashable CPU!"));
    EXPECT_EQ(presenter.boxes[0].message.title, QStringLiteral("CPU Error!"));
    const auto s = Screen();
    EXPECT_EQ(s.status, QStringLiteral("Checking Device..."));
    EXPECT_EQ(s.buttons, (Buttons{true, false, false, false}));
    EXPECT_EQ(s.picture, 100);
    EXPECT_FALSE(s.progress);
    ExpectTextsFit();
    // "Find Device" is still there and tries again.
    Click(kFindDevice);
    EXPECT_EQ(presenter.boxes.size(), 2u);
}

// Each click starts from a cleared result: the -1 a failed identification left must
// not turn the next attempt's CPU refusal (which leaves the result alone) into a
// return to the idle screen.
TEST_F(WindowTest, RefusedCpuAfterAFailedAttemptStillLeavesTheCheckingScreen) {
    ASSERT_TRUE(Start("device=1,cpu=13,faults=noreply@1"));
    Click(kFindDevice);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QStringLiteral("No device detected!"));
    ExpectIdle();
    Click(kFindDevice);
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[1].message.text, QStringLiteral("This device does not have a flashable CPU!"));
    EXPECT_EQ(Screen().status, QStringLiteral("Checking Device..."));
    EXPECT_EQ(Screen().buttons, (Buttons{true, false, false, false}));
}

TEST_F(WindowTest, UsbFailureClosesTheWindowBeforeItsBoxAndEndsTheProgram) {
    ASSERT_TRUE(Start("device=1,faults=purgefail@1"));
    Click(kFindDevice);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QStringLiteral("USB Connection Failure!"));
    EXPECT_EQ(presenter.boxes[0].message.title, QStringLiteral("USB Error"));
    EXPECT_FALSE(presenter.boxes[0].windowWasVisible);
    EXPECT_EQ(driver->closes, 1);
    EXPECT_EQ(driver->callsAfterClose, 0);
    EXPECT_EQ(ended->count(), 1);
    EXPECT_FALSE(window->isVisible());
}

// Flash failures: each plan step that can fail, the box it shows, then the idle screen.
class FlashFailure : public WindowTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FlashFailure, ShowsOneBoxAndReturnsToIdle) {
    const Failure f = GetParam();
    ASSERT_TRUE(Start(f.spec));
    Click(kFindDevice);
    ASSERT_TRUE(presenter.boxes.empty()) << presenter.boxes[0].message.text.toStdString();
    Click(kFlashDevice);
    EXPECT_NE(window->State().OperationResult, 0);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QString::fromLatin1(f.text));
    EXPECT_EQ(presenter.boxes[0].message.title, QString::fromLatin1(f.title));
    EXPECT_TRUE(presenter.boxes[0].ownerVisible);
    ExpectIdle();
    EXPECT_EQ(driver->closes, 0);
}

// Exchanges are counted from the first hello: a word-addressed device of key 1 takes
// 3 to identify; its flash writes the guard block (4), reads it back (5), stages the
// loader in 164 block exchanges (6-169), starts it (170), then writes the upper range.
INSTANTIATE_TEST_SUITE_P(
    Exits, FlashFailure,
    ::testing::Values(
        Failure{"device=1,faults=refuse@4", "Check VDP/Telemetry Station for proper connection.", "Communication Failure!"},
        Failure{"device=1,faults=corrupt@5", "This device can not be flashed!", "Write Failure!"},
        Failure{"device=1,faults=refuse@6-200", "Device write error!  Device can not be flashed - data is corrupted!", "Write Failure!"},
        Failure{"device=1,faults=noreply@170", "Device communication error - Corruption possible!", "Write Failure!"},
        Failure{"device=1,faults=refuse@171-400", "Device write error!  Data is corrupted!", "Write Failure!"},
        Failure{"device=32,faults=disconnect@10", "Device communication error - Corruption possible!", "Update Failure!"},
        Failure{"device=32,faults=corrupt@500-600", "Device verify error!  Data is corrupted!", "Read Failure!"}));

}  // namespace
}  // namespace vt::test
