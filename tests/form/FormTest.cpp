// The window's decisions, without a toolkit: start-up, the screens the buttons lead
// to, closing, and the close refused while an operation runs.

#include "FormFixture.h"
#include "flash/FlashRig.h"
#include "support/FlashedMemory.h"

namespace vt::test {
namespace {

using Buttons = std::array<bool, kButtonCount>;
using Outcome = form::InstanceClaim::Outcome;

TEST_F(FormTest, CaptionMarksOnlyAnEmulatedSession) {
    for (const bool hardware : {true, false}) {
        view = RecordingView();
        ASSERT_TRUE(Start("device=1", hardware));
        EXPECT_EQ(view.caption, hardware ? "Vantorelle\u00AE Firmware Updater v4.2"
                                         : "Vantorelle\u00AE Firmware Updater v4.2 [emulated]");
        ExpectIdle();
        EXPECT_TRUE(view.boxes.empty());
    }
}

TEST_F(FormTest, SecondCopyIsRefusedWithTheStopBoxBeforeAnyAdapterIsOpened) {
    instance.claim = {Outcome::AnotherCopyRuns, {}};
    EXPECT_FALSE(Start("device=1"));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].box.text, "vantorelle-updater already running! ");
    EXPECT_EQ(view.boxes[0].box.title, "Vantorelle\u00AE Firmware Updater");
    EXPECT_EQ(view.boxes[0].box.icon, form::BoxIcon::Stop);
    EXPECT_EQ(view.notes, std::vector<std::string>{"vantorelle-updater: Vantorelle\u00AE Firmware Updater: "
                                                   "vantorelle-updater already running!"});
    EXPECT_EQ(driver->opens, 0);
    EXPECT_EQ(driver->closes, 0);
    EXPECT_TRUE(view.hidden);
}

TEST_F(FormTest, UnusableLockIsNotedOnceAndTheUpdaterStarts) {
    instance.claim = {Outcome::Unusable, "cannot use the lock file /x/vantorelle-updater.lock: it is a FIFO"};
    ASSERT_TRUE(Start("device=1"));
    ASSERT_EQ(view.notes.size(), 1u);
    EXPECT_EQ(view.notes[0].rfind("vantorelle-updater: cannot use the lock file /x/vantorelle-updater.lock: it is a FIFO", 0), 0u)
        << view.notes[0];
    EXPECT_TRUE(view.boxes.empty());
    ExpectIdle();
    Click(kFindDevice);
    Click(kFlashDevice);
    EXPECT_EQ(view.status, "Flash Complete!");
    EXPECT_EQ(view.notes.size(), 1u);
    EXPECT_EQ(instance.asked, 1);
}

// --adapter: the adapter with that serial is opened, whatever its kind and its place
// in the search order; an unknown serial is "not found", as no adapter is.
TEST_F(FormTest, AdapterSerialOpensThatAdapterInsteadOfTheFirstFound) {
    struct Case {
        const char* serial;  // empty: no --adapter
        bool opens;
        AdapterKindCode kind;
    };
    const Case cases[] = {{"", true, kDeviceProgrammer}, {"EMU2", true, kSerialLink}, {"EMU3", false, kNoAdapter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("serial '") + c.serial + "'");
        form.reset();
        view = RecordingView();
        EXPECT_EQ(Start("device=1,adapter=programmer+serial", false, c.serial), c.opens);
        EXPECT_EQ(emulator->OpenKind(), c.kind);
        ASSERT_EQ(view.boxes.size(), c.opens ? 0u : 1u);
        if (!c.opens) {
            EXPECT_EQ(view.boxes[0].box.title, "Hardware Not Present");
        }
    }
}

// A box of several lines, as the Windows window's missing-driver box, is one line there.
TEST(StartupBoxLine, IsOneLineWithTheBreaksAsSpaces) {
    const form::Box box{"Could not be loaded:\nerror 126\n\nInstall it.  \n", "Driver Not Present"};
    EXPECT_EQ(form::StartupBoxLine("vantorelle-updater", box),
              "vantorelle-updater: Driver Not Present: Could not be loaded: error 126 Install it.");
}

TEST_F(FormTest, NoAdapterHidesTheWindowBeforeItsBox) {
    EXPECT_FALSE(Start("adapter=none"));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].box.text, "Serial Link, VDP, or Telemetry Station not found!");
    EXPECT_EQ(view.boxes[0].box.title, "Hardware Not Present");
    EXPECT_EQ(view.boxes[0].box.icon, form::BoxIcon::None);
    // Started from a terminal, a script or without a display, the reason is read on stderr.
    EXPECT_EQ(view.notes, std::vector<std::string>{"vantorelle-updater: Hardware Not Present: Serial Link, VDP, or "
                                                   "Telemetry Station not found!"});
    EXPECT_TRUE(view.hidden);
    EXPECT_EQ(driver->closes, 0);
}

struct Device {
    const char* spec;
    const char* name;
    int picture;
    const char* family;
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.spec; }

class Round : public FormTest, public ::testing::WithParamInterface<Device> {};

TEST_P(Round, FindFlashOkReturnsToIdle) {
    const Device d = GetParam();
    ASSERT_TRUE(Start(d.spec));
    Click(kFindDevice);
    EXPECT_EQ(view.status.rfind(d.family, 0), 0u) << view.status;
    EXPECT_EQ(view.deviceName, d.name);
    EXPECT_EQ(view.picture, d.picture);
    EXPECT_EQ(view.buttons, (Buttons{false, true, true, false}));

    Click(kFlashDevice);
    EXPECT_EQ(form->State().OperationResult, 0);
    EXPECT_GT(view.pumps, 0);
    EXPECT_EQ(view.status, "Flash Complete!");
    EXPECT_EQ(view.deviceName, d.name);
    EXPECT_EQ(view.picture, d.picture);
    EXPECT_EQ(view.buttons, (Buttons{false, false, false, true}));
    EXPECT_FALSE(view.progress);

    Click(kOk);
    ExpectIdle();
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(driver->closes, 0);
    EXPECT_EQ(view.ends, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, Round,
                         ::testing::Values(Device{"device=1", "Unit A02", 102, "Receiver: v"},
                                           Device{"device=32", "Unit F01", 300, "Expander: v"}));

TEST_F(FormTest, FailuresShowTheirBoxAndReturnToIdle) {
    struct Case {
        const char* spec;
        int lastClick;
        const char* text;
    };
    for (const Case& c : {Case{"device=1,faults=noreply@1", kFindDevice, "No device detected!"},
                          Case{"device=1,faults=refuse@171-400", kFlashDevice, "Device write error!  Data is corrupted!"}}) {
        SCOPED_TRACE(c.spec);
        view = RecordingView();
        ASSERT_TRUE(Start(c.spec));
        Click(kFindDevice);
        if (c.lastClick == kFlashDevice) Click(kFlashDevice);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].box.text, c.text);
        EXPECT_TRUE(view.boxes[0].windowShown);
        EXPECT_NE(form->State().OperationResult, 0);
        ExpectIdle();
    }
}

TEST_F(FormTest, AbortFlashSendsNothing) {
    ASSERT_TRUE(Start("device=1"));
    Click(kFindDevice);
    const int writes = driver->writes;
    Click(kAbortFlash);
    ExpectIdle();
    EXPECT_EQ(driver->writes, writes);
}

TEST_F(FormTest, UsbFailureUnloadsTheWindowBeforeItsBoxAndEndsTheProgram) {
    ASSERT_TRUE(Start("device=1,faults=purgefail@1"));
    Click(kFindDevice);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].box.text, "USB Connection Failure!");
    EXPECT_FALSE(view.boxes[0].windowShown);
    ExpectClosed();
}

struct ScreenCase {
    const char* name;
    const char* spec;
    std::vector<int> clicks;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class CloseOnScreen : public FormTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CloseOnScreen, UnloadsClosesTheAdapterAndEnds) {
    ASSERT_TRUE(Start(GetParam().spec));
    for (int index : GetParam().clicks) Click(index);
    EXPECT_EQ(driver->closes, 0);
    EXPECT_TRUE(form->RequestClose());
    ExpectClosed();
    // A second request (the close box after a signal) changes nothing.
    EXPECT_TRUE(form->RequestClose());
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(driver->closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CloseOnScreen,
    ::testing::Values(ScreenCase{"idle", "device=1", {}}, ScreenCase{"checking", "device=1,cpu=13", {kFindDevice}},
                      ScreenCase{"ready", "device=1", {kFindDevice}},
                      ScreenCase{"complete", "device=1", {kFindDevice, kFlashDevice}}),
    [](const auto& info) { return std::string(info.param.name); });

// A close requested part-way through a flash (close box or termination signal) is
// refused: the flash runs to its end with the adapter open, its outcome is shown,
// and the window closes when the user has dismissed that.
enum class Dismiss { OkButton, CloseBox };

struct FlashClose {
    const char* name;
    const char* spec;
    std::int16_t result;
    Dismiss dismiss;
};

void PrintTo(const FlashClose& c, std::ostream* os) { *os << c.name; }

class CloseDuringFlash : public FormTest, public ::testing::WithParamInterface<FlashClose> {};

TEST_P(CloseDuringFlash, WaitsForTheFlashAndShowsItsOutcome) {
    const FlashClose c = GetParam();
    ASSERT_TRUE(Start(c.spec));
    Click(kFindDevice);
    const std::vector<std::uint8_t> before = emulator->Memory();
    bool refused = false;
    std::string statusAfterRequest;
    int closesDuringFlash = -1;
    view.onPump = [&](int pump) {
        if (pump == 100) refused = !form->RequestClose();
        if (pump == 101) statusAfterRequest = view.status;
        closesDuringFlash = driver->closes;
    };
    view.onBox = [&](const form::Box&) { closesDuringFlash = driver->closes; };
    Click(kFlashDevice);
    EXPECT_TRUE(refused);
    EXPECT_EQ(statusAfterRequest, "Flashing device... (closes when done)");
    EXPECT_EQ(closesDuringFlash, 0);
    EXPECT_EQ(form->State().OperationResult, c.result);

    if (c.result != 0) {
        // The failure box was the outcome; once dismissed the window went.
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_TRUE(view.boxes[0].windowShown);
        ExpectClosed();
        return;
    }
    // The complete screen, the adapter already closed and the device holding its image.
    const auto& s = form->State();
    EXPECT_TRUE(HoldsImage(emulator->Memory(), before, DecodedImage(s.FirmwareImageId, s.ImageWordCount),
                           s.FirmwareImageId));
    EXPECT_EQ(view.status, "Flash Complete!");
    EXPECT_EQ(view.buttons, (Buttons{false, false, false, true}));
    EXPECT_FALSE(view.hidden);
    EXPECT_EQ(view.ends, 0);
    EXPECT_EQ(driver->closes, 1);
    EXPECT_FALSE(emulator->IsOpen());
    EXPECT_TRUE(view.boxes.empty());

    if (c.dismiss == Dismiss::OkButton) {
        Click(kOk);
    } else {
        EXPECT_TRUE(form->RequestClose());
    }
    ExpectClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CloseDuringFlash,
    ::testing::Values(FlashClose{"complete_ok", "device=1", 0, Dismiss::OkButton},
                      FlashClose{"complete_closebox", "device=32", 0, Dismiss::CloseBox},
                      FlashClose{"failure", "device=1,faults=refuse@400-600", -1, Dismiss::OkButton}),
    [](const auto& info) { return std::string(info.param.name); });

// A box of identification runs its own event loop in a real view, so a close can
// arrive while it is up; the adapter stays open until the box is dismissed, and then
// the window goes, whether identification failed or refused the device's CPU (which
// leaves the operation's result at success).
struct BoxClose {
    const char* name;
    const char* spec;
    const char* status;  // left on screen, never the flashing screen's note; nullptr: not idle
};

void PrintTo(const BoxClose& c, std::ostream* os) { *os << c.name; }

class CloseDuringIdentificationBox : public FormTest, public ::testing::WithParamInterface<BoxClose> {};

TEST_P(CloseDuringIdentificationBox, WaitsForTheBoxThenCloses) {
    const BoxClose c = GetParam();
    ASSERT_TRUE(Start(c.spec));
    bool refused = false;
    int closesWhileBoxUp = -1;
    view.onBox = [&](const form::Box&) {
        refused = !form->RequestClose();
        closesWhileBoxUp = driver->closes;
    };
    Click(kFindDevice);
    EXPECT_TRUE(refused);
    EXPECT_EQ(closesWhileBoxUp, 0);
    ASSERT_EQ(view.boxes.size(), 1u);
    if (c.status != nullptr) {
        EXPECT_EQ(view.status, c.status);
    }
    EXPECT_NE(view.status, form::kCloseDeferred);
    ExpectClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CloseDuringIdentificationBox,
    ::testing::Values(BoxClose{"silent_device", "device=1,faults=noreply@2", form::kIdlePrompt},
                      BoxClose{"cpu_refused", "device=1,cpu=13", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A view that lets a click through while a flash pumps its events must not start a
// second operation inside the first.
TEST_F(FormTest, ClickDuringAFlashIsIgnored) {
    ASSERT_TRUE(Start("device=1"));
    Click(kFindDevice);
    view.onPump = [&](int pump) {
        if (pump == 50) {
            form->Button_Click(kFindDevice);
            form->Button_Click(kAbortFlash);
        }
    };
    Click(kFlashDevice);
    EXPECT_EQ(form->State().OperationResult, 0);
    EXPECT_EQ(view.status, "Flash Complete!");
    EXPECT_TRUE(view.boxes.empty());
}

}  // namespace
}  // namespace vt::test
