#pragma once
// The updater's one window, without its toolkit: everything the window decides. A
// view (the Qt dialog, a native one) draws what the form tells it through FormView
// and passes the user's clicks and close requests to the handlers below; the core's
// procedures reach the screen through the form.
//
// Lifetime: Form_Load once; then Button_Click and RequestClose as the user acts, until
// the form calls FormView::EndProgram (or Form_Load returned false).

#include <string>
#include <string_view>

#include "core/Context.h"
#include "form/FormView.h"
#include "form/InstanceGuard.h"

namespace vt::form {

// A box shown before the window, after which the program ends, as one line for
// standard error: "PROGRAM: TITLE: TEXT" with the text's line breaks as spaces. Whoever
// started the program from a terminal or a script, or without a display, reads why
// there.
std::string StartupBoxLine(std::string_view program, const Box& box);

class Form : private Screen {
public:
    // `executableName` is the program's file name without its extension. With an
    // `adapterSerial` (--adapter) the form opens the adapter with that USB serial
    // number, of whichever kind, instead of searching the three in their order.
    Form(AdapterDriver& driver, const ResourceStore& resources, FormView& view, InstanceGuard& instance,
         std::string executableName, std::string adapterSerial = {});

    // Runs once before the window is first shown: refuses a second copy, sets the
    // caption and the idle prompt, opens the adapter and sets up the idle screen.
    // False when the window is never to be shown and the program is to end (after
    // the box the form has shown).
    bool Form_Load();
    // Runs when the window is unloaded, by a close or from code: closes the adapter.
    void Form_Unload();
    // The one click handler of the button array (kFindDevice, kFlashDevice,
    // kAbortFlash, kOk). Identification and flashing run inside it.
    void Button_Click(int index);
    // The user or the platform asks the window to close: its close box, or a request
    // to end the program (SIGTERM, SIGHUP, the session ending). True when the window
    // has been unloaded and the program ends. False when the close is refused because
    // an operation is under way: it runs to its end, its outcome is shown (the
    // complete screen, or its failure box), and the window closes when the user
    // dismisses that.
    bool RequestClose();

    const SharedState& State() const { return context_.state; }
    bool Unloaded() const { return unloaded_; }

private:
    // Screen: what the core's procedures show, passed on to the view.
    void SetStatusText(std::string_view text) override;
    void SetDeviceName(std::string_view text) override;
    void ShowPicture(int id) override;
    void SetButtonVisible(int index, bool visible) override;
    void SetButtonEnabled(int index, bool enabled) override;
    void SetProgressVisible(bool visible) override;
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    void ShowMessage(std::string_view text, std::string_view title) override;
    void PumpEvents() override;
    void Unload() override;

    // A box after which the window is never shown: on the screen and on stderr.
    void ShowStartupBox(const Box& box);
    void RunOperation(int index);
    void ShowIdleScreen();
    void ShowCompleteScreen();
    void CloseAfterOperation(bool showedComplete);
    void CloseAdapterOnce();
    void Close();

    Context context_;
    FormView& view_;
    InstanceGuard& instance_;
    std::string executableName_;
    std::string adapterSerial_;
    std::string IdlePrompt;

    bool busy_ = false;        // inside Button_Click's identification or flash
    bool flashing_ = false;
    bool closeDeferred_ = false;   // a close was refused while busy
    bool closeOnDismiss_ = false;  // the outcome of a refused close is on screen
    bool adapterClosed_ = false;
    bool unloaded_ = false;
};

}  // namespace vt::form
