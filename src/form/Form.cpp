#include "form/Form.h"

#include "flash/FlashDevice.h"
#include "form/FormTexts.h"
#include "identify/CheckDevice.h"
#include "link/VDPModule.h"

namespace vt::form {
namespace {

constexpr int kIdlePicture = 100;

}  // namespace

std::string StartupBoxLine(std::string_view program, const Box& box) {
    std::string line = std::string(program) + ": " + box.title + ": ";
    bool space = false;
    for (const char ch : box.text) {
        const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
        if (!blank && space && !line.ends_with(' ')) line += ' ';
        space = blank;
        if (!blank) line += ch;
    }
    return line;
}

Form::Form(AdapterDriver& driver, const ResourceStore& resources, FormView& view, InstanceGuard& instance,
           std::string executableName, std::string adapterSerial)
    : context_(driver, *this, resources),
      view_(view),
      instance_(instance),
      executableName_(std::move(executableName)),
      adapterSerial_(std::move(adapterSerial)) {}

bool Form::Form_Load() {
    const InstanceClaim claim = instance_.Claim();
    if (claim.outcome == InstanceClaim::Outcome::AnotherCopyRuns) {
        ShowStartupBox({executableName_ + kAlreadyRunning, kApplicationTitle, BoxIcon::Stop});
        Unload();
        return false;
    }
    // A lock that cannot be used must not keep anyone from updating a device.
    if (claim.outcome == InstanceClaim::Outcome::Unusable) {
        view_.WriteNote(executableName_ + ": " + claim.problem + "; starting without the check for a running copy");
    }
    IdlePrompt = kIdlePrompt;
    view_.SetStatusText(IdlePrompt);
    view_.SetCaption(WindowCaption(context_.driver.IsEmulated()));

    if (adapterSerial_.empty()) {
        OpenAdapter(context_);
    } else {
        OpenAdapterBySerial(context_, adapterSerial_);
    }
    if (context_.state.LinkStatus != 0) {
        Unload();
        ShowStartupBox({kNoAdapter, kNoAdapterTitle});
        return false;
    }
    ShowIdleScreen();
    return true;
}

// The adapter may already be closed: after a refused close the flash's outcome stays on
// screen with the adapter closed until the user dismisses it.
void Form::Form_Unload() { CloseAdapterOnce(); }

void Form::CloseAdapterOnce() {
    if (adapterClosed_) return;
    adapterClosed_ = true;
    CloseAdapter(context_);
}

void Form::Button_Click(int index) {
    // Only the buttons a screen shows can be clicked; a view that lets another click
    // through (while a box of an operation is up, or after the unload) is ignored.
    if (busy_ || unloaded_) return;
    if (closeOnDismiss_) {  // the outcome of a refused close, Ok! the one button
        Close();
        return;
    }
    busy_ = true;
    RunOperation(index);
    busy_ = false;

    if (unloaded_) {
        view_.EndProgram();
    } else if (closeDeferred_) {
        CloseAfterOperation(index == kFlashDevice && context_.state.OperationResult == 0);
    }
}

void Form::RunOperation(int index) {
    auto& s = context_.state;
    s.OperationResult = 0;
    switch (index) {
    case kFindDevice:
        CheckDevice(context_);
        // On 0 the procedure has set up the ready screen, unloaded the window after a
        // USB failure, or left the checking screen after refusing the CPU.
        if (s.OperationResult != 0) ShowIdleScreen();
        break;
    case kFlashDevice:
        flashing_ = true;
        FlashDevice(context_);
        flashing_ = false;
        if (s.OperationResult != 0) {
            ShowIdleScreen();
        } else {
            ShowCompleteScreen();
        }
        break;
    default:  // Abort Flash, Ok!
        ShowIdleScreen();
        break;
    }
}

// A close was refused while the operation ran. A failure has been shown in its box and
// dismissed by now, so the window goes. A completed flash stays on screen, the adapter
// already closed, until the user has seen it.
void Form::CloseAfterOperation(bool showedComplete) {
    closeDeferred_ = false;
    if (!showedComplete) {
        Close();
        return;
    }
    CloseAdapterOnce();
    closeOnDismiss_ = true;
}

bool Form::RequestClose() {
    if (unloaded_) return true;
    if (busy_) {
        // Closing now would close the adapter under the running operation.
        closeDeferred_ = true;
        if (flashing_) view_.SetStatusText(kCloseDeferred);
        return false;
    }
    Close();
    return true;
}

void Form::Close() {
    Unload();
    view_.EndProgram();
}

void Form::ShowIdleScreen() {
    ShowPicture(kIdlePicture);
    SetButtonVisible(kFindDevice, true);
    SetButtonVisible(kFlashDevice, false);
    SetButtonVisible(kAbortFlash, false);
    SetButtonVisible(kOk, false);
    SetProgressVisible(false);
    SetStatusText(IdlePrompt);
    SetDeviceName("");
}

void Form::ShowCompleteScreen() {
    SetButtonVisible(kOk, true);
    SetButtonVisible(kFlashDevice, false);
    SetButtonVisible(kAbortFlash, false);
    SetProgressVisible(false);
    SetStatusText(kFlashComplete);
}

// Screen

void Form::SetStatusText(std::string_view text) { view_.SetStatusText(text); }
void Form::SetDeviceName(std::string_view text) { view_.SetDeviceName(text); }
void Form::ShowPicture(int id) { view_.ShowPicture(id); }
void Form::SetButtonVisible(int index, bool visible) { view_.SetButtonVisible(index, visible); }
void Form::SetButtonEnabled(int index, bool enabled) { view_.SetButtonEnabled(index, enabled); }
void Form::SetProgressVisible(bool visible) { view_.SetProgressVisible(visible); }
void Form::SetProgressMax(double max) { view_.SetProgressMax(max); }
void Form::SetProgressValue(double value) { view_.SetProgressValue(value); }

void Form::ShowMessage(std::string_view text, std::string_view title) {
    view_.ShowBox({std::string(text), std::string(title)});
}

void Form::PumpEvents() { view_.PumpEvents(); }

void Form::ShowStartupBox(const Box& box) {
    view_.WriteNote(StartupBoxLine(executableName_, box));
    view_.ShowBox(box);
}

void Form::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    Form_Unload();
    view_.HideWindow();
}

}  // namespace vt::form
