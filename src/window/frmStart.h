#pragma once
// The updater's one window. It shows what the core's procedures tell it through the
// Screen interface and starts them from its four buttons; it holds no protocol code.
// The program lives as long as this window: when it is unloaded it emits Ended().

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "core/Context.h"
#include "window/InstanceLock.h"
#include "window/MessagePresenter.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vt::window {

// The idle screen's status line.
inline const QString kIdlePrompt = QStringLiteral("Put device in programming mode and click button below");
// The application's own title: the caption without the version, and the title of
// the box that refuses a second copy.
inline const QString kApplicationTitle = QStringLiteral("Vantorelle\u00AE Firmware Updater");

// "Vantorelle® Firmware Updater v4.2", from the project's version numbers.
QString WindowCaption();

class frmStart : public QDialog, public Screen {
    Q_OBJECT

public:
    // `executableName` is the program's file name without its extension.
    frmStart(AdapterDriver& driver, const ResourceStore& resources, MessagePresenter& messages,
             InstanceLock& instance, QString executableName, QWidget* parent = nullptr);

    // Runs once before the window is first shown: refuses a second copy, sets the
    // caption and the idle prompt, opens the adapter and sets up the idle screen.
    // False when the window is never to be shown and the program is to end.
    // Opens the adapter with this USB serial number instead of searching (--adapter).
    void SetAdapterSerial(std::string serial) { adapterSerial_ = std::move(serial); }
    bool Form_Load();
    // Runs when the window is unloaded, by its close box or from code: closes the adapter.
    void Form_Unload();
    // The one click handler of the button array (index 0 Find Device, 1 Flash Device,
    // 2 Abort Flash, 3 Ok!).
    void Button_Click(int index);

    const SharedState& State() const { return context_.state; }

    // Screen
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

signals:
    // The window has been unloaded and the program is to end. Emitted once, when
    // control is back in the main event loop (after any message that follows the unload).
    void Ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape would hide the dialog without unloading it; the window has no cancel key.
    void reject() override {}

private:
    void BuildControls();
    void ShowIdleScreen();
    void ShowCompleteScreen();
    // Passes a progress value held back by SetProgressValue on to the bar.
    void ShowPendingProgress();

    Context context_;
    std::string adapterSerial_;
    MessagePresenter& messages_;
    InstanceLock& instance_;
    QString executableName_;
    QString idlePrompt_;

    QLabel* picture1_ = nullptr;
    QLabel* deviceName_ = nullptr;
    QLabel* statusText_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
    QProgressBar* progressBar_ = nullptr;

    std::optional<int> pendingProgress_;  // not yet shown by the bar
    bool flashing_ = false;
    bool closeAfterFlash_ = false;  // the user closed the window while a flash ran
    bool unloaded_ = false;
};

}  // namespace vt::window
