// vantorelle-updater: the window front end.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <iostream>

#include "images/ResourceStore.h"
#include "window/InstanceLock.h"
#include "window/MessageBoxPresenter.h"
#include "window/UpdaterOptions.h"
#include "window/frmStart.h"

namespace {

QStringList RawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vt::window;
    const std::string program = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();

    // --help and --version answer before the toolkit starts, so they need no display.
    UpdaterOptions options;
    std::string error;
    if (AsksForHelpOrVersion(RawArguments(argc, argv))) {
        if (!ParseUpdaterOptions(RawArguments(argc, argv), options, error)) {
            std::cerr << program << ": " << error << "\n";
            return 2;
        }
        std::cout << (options.help ? UpdaterUsage(program) : UpdaterVersionLine(program));
        return 0;
    }

    QApplication app(argc, argv);  // takes the toolkit's own options out of argv
    // The program ends when its window is unloaded (frmStart::Ended), not when the
    // last window disappears: a message box may still follow the unload.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/vantorelle-updater.png")));

    if (!ParseUpdaterOptions(QApplication::arguments().mid(1), options, error)) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }
    auto driver = vt::CreateDriver(options.driver, error);
    if (!driver) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }

    InstanceLock instance(InstanceLock::DefaultPath());
    MessageBoxPresenter messages;
    const QString executableName = QFileInfo(QApplication::applicationFilePath()).completeBaseName();
    frmStart window(*driver, vt::BuiltInResources(), messages, instance, executableName);
    if (options.adapterSerial) window.SetAdapterSerial(*options.adapterSerial);
    QObject::connect(&window, &frmStart::Ended, &app, &QCoreApplication::quit);
    if (!window.Form_Load()) return 1;
    window.show();
    return QApplication::exec();
}
