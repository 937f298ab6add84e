#pragma once
// The updater's one window on Qt: a view of the form (form/Form.h), which decides
// every screen, text and box. This class draws what the form tells it, passes the
// button clicks, close requests and termination signals back, and runs the event
// pump. The program lives as long as the window: when it is unloaded it emits Ended().

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "form/Form.h"
#include "form/FormTexts.h"
#include "window/InstanceLock.h"
#include "window/MessagePresenter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vt::platform {
class TerminationSignals;
}

namespace vt::window {

// The idle screen's status line.
inline const QString kIdlePrompt = QString::fromUtf8(form::kIdlePrompt);
// The application's own title: the caption without the version, and the title of
// the box that refuses a second copy.
inline const QString kApplicationTitle = QString::fromUtf8(form::kApplicationTitle);

class frmStart : public QDialog, private form::FormView {
    Q_OBJECT

public:
    // `executableName` is the program's file name without its extension;
    // `adapterSerial` chooses the adapter by its USB serial number (form::Form).
    frmStart(AdapterDriver& driver, const ResourceStore& resources, MessagePresenter& messages,
             InstanceLock& instance, QString executableName, std::string adapterSerial = {},
             QWidget* parent = nullptr);

    // The form's handlers (form::Form): Form_Load runs once before the window is first
    // shown and is false when it is never to be shown and the program is to end.
    bool Form_Load();
    void Form_Unload() { form_.Form_Unload(); }
    void Button_Click(int index) { form_.Button_Click(index); }

    const SharedState& State() const { return form_.State(); }

    // Closes the window from code, as its close box does.
    void Unload() { close(); }

    // Treats each SIGTERM, SIGHUP and SIGINT that `termination` catches as a close
    // request; while Form_Load shows a start-up box, as that box's OK.
    void CloseOnTerminationSignals(platform::TerminationSignals& termination);

signals:
    // The window has been unloaded and the program is to end. Emitted once, when
    // control is back in the main event loop (after any message that follows the unload).
    void Ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape would hide the dialog without unloading it; the window has no cancel key.
    void reject() override {}
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // FormView
    void SetCaption(std::string_view text) override;
    void SetStatusText(std::string_view text) override;
    void SetDeviceName(std::string_view text) override;
    void ShowPicture(int id) override;
    void SetButtonVisible(int index, bool visible) override;
    void SetButtonEnabled(int index, bool enabled) override;
    void SetProgressVisible(bool visible) override;
    void SetProgressMax(double max) override;
    void SetProgressValue(double value) override;
    void ShowBox(const form::Box& box) override;
    void PumpEvents() override;
    void HideWindow() override;
    void EndProgram() override;
    void WriteNote(std::string_view line) override;

    void BuildControls();
    // Passes a progress value held back by SetProgressValue on to the bar.
    void ShowPendingProgress();
    void CentreOnScreen();

    const ResourceStore& resources_;
    MessagePresenter& messages_;
    form::Form form_;

    QLabel* picture1_ = nullptr;
    QLabel* deviceName_ = nullptr;
    QLabel* statusText_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
    QProgressBar* progressBar_ = nullptr;

    std::optional<int> pendingProgress_;  // not yet shown by the bar
    QElapsedTimer sincePass_;  // since PumpEvents last ran the event loop
    int callsSincePass_ = 0;
    bool placed_ = false;  // centred with the frame the window manager drew
    bool loading_ = false;  // inside Form_Load, where the only box is a start-up box
};

}  // namespace vt::window
