// Drives the real window through one identify and flash, clicked as a user would,
// then closes it: the benchmark's measure of what the window costs over the command
// line. Runs on whatever Qt platform is set (the benchmark sets offscreen).
//
//   vantorelle-window-run SPEC    emulated set-up SPEC at real-time speed
//
// Exits 0 when the window showed "Flash Complete!", 1 otherwise.

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>

#include "drivers/DriverChoice.h"
#include "images/BuiltInResources.h"
#include "window/frmStart.h"

namespace {

// Boxes are written to standard error and dismissed at once: nobody is there to click.
class PrintingPresenter : public vt::window::MessagePresenter {
public:
    void Show(const vt::window::Message& message, QWidget*) override {
        std::cerr << message.title.toStdString() << ": " << message.text.toStdString() << "\n";
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::cerr << "usage: vantorelle-window-run SPEC\n";
        return 2;
    }
    std::string error;
    auto driver = vt::CreateDriver({"emulator", argv[1], vt::EmulatorSpeed::RealTime}, error);
    if (!driver) {
        std::cerr << error << "\n";
        return 2;
    }
    QTemporaryDir lockFolder;
    vt::window::InstanceLock instance(lockFolder.filePath(QStringLiteral("updater.lock")));
    PrintingPresenter messages;
    vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, instance,
                                QStringLiteral("vantorelle-updater"));
    QObject::connect(&window, &vt::window::frmStart::Ended, &app, &QCoreApplication::quit);
    if (!window.Form_Load()) return 1;
    window.show();

    bool complete = false;
    QTimer::singleShot(0, &window, [&] {
        window.Button_Click(vt::kFindDevice);
        window.Button_Click(vt::kFlashDevice);
        const auto* status = window.findChild<QLabel*>(QStringLiteral("StatusText"));
        complete = status != nullptr && status->text() == QStringLiteral("Flash Complete!");
        window.close();
    });
    QApplication::exec();
    return complete ? 0 : 1;
}
