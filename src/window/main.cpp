// vantorelle-updater: the window front end.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/TerminationSignals.h"
#include "form/WindowOptions.h"
#include "images/BuiltInResources.h"
#include "window/InstanceLock.h"
#include "window/MessageBoxPresenter.h"
#include "window/frmStart.h"

namespace {

// The arguments after the program name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vt::window;
    const std::string program = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();

    // Every option is read before the toolkit starts, so that --help, --version and a
    // bad option answer where there is no display.
    vt::form::WindowOptions options;
    std::string error;
    if (!vt::form::ParseWindowOptions(Arguments(argc, argv), options, error)) {
        std::cerr << program << ": " << error << "\n" << vt::form::WindowUsageLine(program);
        return 2;
    }
    if (options.help || options.version) {
        std::cout << (options.help ? vt::form::WindowUsage(program) : vt::form::WindowVersionLine(program));
        return 0;
    }
    auto driver = vt::CreateDriver(options.driver, error);
    if (!driver) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }
    // A reader of stderr that went away must not end a flash half-way.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    // The program ends when its window is unloaded (frmStart::Ended), not when the
    // last window disappears: a message box may still follow the unload.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/vantorelle-updater.png")));

    InstanceLock instance = InstanceLock::InDefaultFolder();
    MessageBoxPresenter messages;
    const QString executableName = QFileInfo(QApplication::applicationFilePath()).completeBaseName();
    frmStart window(*driver, vt::BuiltInResources(), messages, instance, executableName,
                    options.adapterSerial.value_or(""));
    QObject::connect(&window, &frmStart::Ended, &app, &QCoreApplication::quit);
    vt::platform::TerminationSignals termination;
    window.CloseOnTerminationSignals(termination);
    if (!window.Form_Load()) return 1;
    window.show();
    return QApplication::exec();
}
