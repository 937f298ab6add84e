/*
 * Stores each Screen call's argument in a public field, so a test reads back what the core last
 * showed. Status texts, progress values and messages are also appended in call order, to check
 * sequences. PumpEvents counts calls and runs onPump, so a test can set stopRequested part-way
 * through an operation, which StopRequested then reports.
 */
#pragma once
// A Screen that remembers what the core showed, for tests.

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Screen.h"

namespace vt::test {

struct ShownMessage {
    std::string text;
    std::string title;
    bool operator==(const ShownMessage&) const = default;
    // GoogleTest uses PrintTo to show a message in a failure as "title: text".
    friend void PrintTo(const ShownMessage& m, std::ostream* out) { *out << m.title << ": " << m.text; }
};

class RecordingScreen : public Screen {
public:
    std::string statusText;
    std::vector<std::string> statusHistory;
    std::string deviceName;
    // These values are what the screen holds before the core sets them.
    int picture = 100;
    // Before any call, only button 0 is visible and every button is enabled.
    std::array<bool, kButtonCount> buttonVisible{true, false, false, false};
    std::array<bool, kButtonCount> buttonEnabled{true, true, true, true};
    bool progressVisible = false;
    double progressMax = 0;
    double progressValue = 0;
    std::vector<double> progressValues;
    std::vector<ShownMessage> messages;
    int pumps = 0;
    bool unloaded = false;
    // Called from PumpEvents, e.g. to ask for a stop part-way through a flash.
    std::function<void()> onPump;
    bool stopRequested = false;

    void SetStatusText(std::string_view text) override {
        statusText = text;
        statusHistory.emplace_back(text);
    }
    void SetDeviceName(std::string_view text) override { deviceName = text; }
    void ShowPicture(int id) override { picture = id; }
    // at() throws std::out_of_range for an index outside kButtonCount, which fails the test rather
    // than writing past the array.
    void SetButtonVisible(int index, bool visible) override { buttonVisible.at(index) = visible; }
    void SetButtonEnabled(int index, bool enabled) override { buttonEnabled.at(index) = enabled; }
    void SetProgressVisible(bool visible) override { progressVisible = visible; }
    void SetProgressMax(double max) override { progressMax = max; }
    void SetProgressValue(double value) override {
        progressValue = value;
        progressValues.push_back(value);
    }
    void ShowMessage(std::string_view text, std::string_view title) override {
        messages.push_back({std::string(text), std::string(title)});
    }
    void PumpEvents() override {
        ++pumps;
        if (onPump) onPump();
    }
    void Unload() override { unloaded = true; }
    bool StopRequested() override { return stopRequested; }
};

}  // namespace vt::test
