#pragma once
// The form on an emulated adapter and device (instant link speed), drawn by a view
// that records what it is told, with a claim of the single instance the test sets.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/EmulatorDriver.h"
#include "form/Form.h"
#include "form/FormTexts.h"
#include "images/BuiltInResources.h"
#include "window/CountingDriver.h"

namespace vt::test {

struct RecordedBox {
    form::Box box;
    bool windowShown;  // the window was on screen when the box came up
};

class RecordingView : public form::FormView {
public:
    std::string caption;
    std::string status;
    std::string deviceName;
    int picture = -1;
    std::array<bool, kButtonCount> buttons{};
    std::array<bool, kButtonCount> enabled{true, true, true, true};
    bool progress = false;
    double progressMax = 0;
    double progressValue = 0;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> notes;
    bool shown = false;  // the window is on screen (the test shows it after Form_Load)
    bool hidden = false;
    int ends = 0;
    int pumps = 0;
    // Run inside PumpEvents and ShowBox: what a user or the platform does meanwhile.
    std::function<void(int pump)> onPump;
    std::function<void(const form::Box&)> onBox;

    void SetCaption(std::string_view text) override { caption = text; }
    void SetStatusText(std::string_view text) override { status = text; }
    void SetDeviceName(std::string_view text) override { deviceName = text; }
    void ShowPicture(int id) override { picture = id; }
    void SetButtonVisible(int index, bool visible) override { buttons.at(index) = visible; }
    void SetButtonEnabled(int index, bool on) override { enabled.at(index) = on; }
    void SetProgressVisible(bool visible) override { progress = visible; }
    void SetProgressMax(double max) override { progressMax = max; }
    void SetProgressValue(double value) override { progressValue = value; }
    void ShowBox(const form::Box& box) override {
        boxes.push_back({box, shown && !hidden});
        if (onBox) onBox(box);
    }
    void PumpEvents() override {
        ++pumps;
        if (onPump) onPump(pumps);
    }
    void HideWindow() override { hidden = true; }
    void EndProgram() override { ++ends; }
    void WriteNote(std::string_view line) override { notes.emplace_back(line); }
};

class FixedClaim : public form::InstanceGuard {
public:
    form::InstanceClaim claim;
    int asked = 0;
    form::InstanceClaim Claim() override {
        ++asked;
        return claim;
    }
};

// Shows the emulator as real hardware would: for the caption of a session on an adapter.
class PassingForHardware : public CountingDriver {
public:
    using CountingDriver::CountingDriver;
    DriverCapabilities Capabilities() const override {
        auto capabilities = CountingDriver::Capabilities();
        capabilities.emulated = false;
        return capabilities;
    }
};

class FormTest : public ::testing::Test {
protected:
    // Builds the form on the emulated set-up `spec` (and --adapter `adapterSerial`)
    // and runs Form_Load.
    bool Start(const std::string& spec, bool passForHardware = false, const std::string& adapterSerial = {}) {
        std::string error;
        auto inner = emu::CreateEmulator(spec, EmulatorSpeed::Instant, error);
        if (!inner) {
            ADD_FAILURE() << error;
            return false;
        }
        emulator = inner.get();
        driver = passForHardware ? std::make_unique<PassingForHardware>(std::move(inner))
                                 : std::make_unique<CountingDriver>(std::move(inner));
        form = std::make_unique<form::Form>(*driver, BuiltInResources(), view, instance, "vantorelle-updater",
                                            adapterSerial);
        if (!form->Form_Load()) return false;
        view.shown = true;
        return true;
    }

    // Clicks a button the way a user can: only a shown, enabled one.
    void Click(int index) {
        ASSERT_TRUE(view.buttons.at(index)) << "button " << index << " is hidden";
        ASSERT_TRUE(view.enabled.at(index)) << "button " << index << " is disabled";
        form->Button_Click(index);
    }

    void ExpectIdle() const {
        EXPECT_EQ(view.status, form::kIdlePrompt);
        EXPECT_EQ(view.deviceName, "");
        EXPECT_EQ(view.picture, 100);
        EXPECT_EQ(view.buttons, (std::array<bool, kButtonCount>{true, false, false, false}));
        EXPECT_FALSE(view.progress);
    }

    // The window is gone, the adapter closed once and never used after, the program ended.
    void ExpectClosed() const {
        EXPECT_TRUE(view.hidden);
        EXPECT_EQ(view.ends, 1);
        EXPECT_EQ(driver->closes, 1);
        EXPECT_EQ(driver->callsAfterClose, 0);
        EXPECT_FALSE(emulator->IsOpen());
    }

    RecordingView view;
    FixedClaim instance;
    emu::EmulatorDriver* emulator = nullptr;
    std::unique_ptr<CountingDriver> driver;
    std::unique_ptr<form::Form> form;
};

}  // namespace vt::test
