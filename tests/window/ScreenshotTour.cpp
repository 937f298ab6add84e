// Walks the real window through its five screens on the emulated device at real-time
// link speed and saves a picture of the whole screen at each, for the documentation.
// The screens are shown as on an adapter; two more pictures show what only an
// emulated session or a refused close shows. Run it on an X display with a window
// manager, so that title bars and box frames show (scripts/screenshots); it is not
// part of the test run.
//   window_screenshot_tour OUTPUT_FOLDER

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "CountingDriver.h"
#include "drivers/DriverChoice.h"
#include "images/BuiltInResources.h"
#include "window/MessageBoxPresenter.h"
#include "window/frmStart.h"

namespace {

QDir output;

// Lets the window repaint and the X server take the new pixels before a grab.
void Settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

void Save(const char* name) {
    Settle();
    const QString path = output.filePath(QString::fromLatin1(name) + ".png");
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("StatusText")); label && w->isVisible()) {
            std::printf("  status line: %s\n", qPrintable(label->text()));
        }
    }
}

// Saves the part of the screen around `window`'s frame.
void SaveAround(const char* name, const QWidget& window) {
    Settle();
    const QRect area = window.windowHandle()->frameGeometry().adjusted(-12, -12, 12, 12);
    const QString path = output.filePath(QString::fromLatin1(name) + ".png");
    const bool saved =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
    std::printf("%s %s\n  caption: %s\n", saved ? "saved" : "FAILED", qPrintable(path), qPrintable(window.windowTitle()));
}

// How far the window's frame sits from the centre of the screen, as the window manager drew it.
void ReportPlacement(const QWidget& window) {
    Settle();
    const QRect frame = window.windowHandle()->frameGeometry();
    const QPoint off = frame.center() - window.screen()->availableGeometry().center();
    std::printf("window frame %dx%d at (%d, %d), its centre off the screen's by (%d, %d)\n", frame.width(),
                frame.height(), frame.x(), frame.y(), off.x(), off.y());
}

// The emulator as the window sees an adapter: for pictures of the screens as users of
// real hardware see them, without the emulated session's mark in the caption.
class AsOnAnAdapter : public vt::test::CountingDriver {
public:
    using CountingDriver::CountingDriver;
    vt::DriverCapabilities Capabilities() const override {
        auto capabilities = CountingDriver::Capabilities();
        capabilities.emulated = false;
        return capabilities;
    }
};

std::unique_ptr<vt::test::CountingDriver> Emulated(const char* spec, bool asOnAnAdapter = true) {
    std::string error;
    auto driver = vt::CreateDriver(vt::DriverChoice{"emulator", spec, vt::EmulatorSpeed::RealTime}, error);
    if (!driver) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    if (asOnAnAdapter) return std::make_unique<AsOnAnAdapter>(std::move(driver));
    return std::make_unique<vt::test::CountingDriver>(std::move(driver));
}

// Saves the message box that comes up next, then dismisses it.
void SaveBoxOf(const char* name) {
    QTimer::singleShot(300, [name] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Save(name);
            box->accept();
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    output = QDir(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));
    QTemporaryDir lockFolder;
    vt::window::MessageBoxPresenter messages;
    auto button = [](vt::window::frmStart& w, int i) { return w.findChild<QPushButton*>(QStringLiteral("Button%1").arg(i)); };

    {
        auto driver = Emulated("device=1");
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("a.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        if (!window.Form_Load()) return 1;
        window.show();
        ReportPlacement(window);
        Save("idle");
        button(window, vt::kFindDevice)->click();
        Save("ready");
        driver->onWrite = [](int n) {
            if (n == 1100) Save("flashing");
        };
        button(window, vt::kFlashDevice)->click();
        Save("complete");
        window.Unload();
    }
    {
        auto driver = Emulated("device=1,cpu=13");
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("b.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        if (!window.Form_Load()) return 1;
        window.show();
        Settle();
        SaveBoxOf("checking-cpu-box");
        button(window, vt::kFindDevice)->click();
        Save("checking");
        window.Unload();
    }
    // The emulated session's caption.
    {
        auto driver = Emulated("device=1", false);
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("e.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        if (!window.Form_Load()) return 1;
        window.show();
        SaveAround("emulated-caption", window);
        window.Unload();
    }
    // A close asked for part-way through the flash: refused, and the outcome shown after it.
    {
        auto driver = Emulated("device=1");
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("f.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        if (!window.Form_Load()) return 1;
        window.show();
        Settle();
        button(window, vt::kFindDevice)->click();
        driver->onWrite = [&window](int n) {
            if (n == 600) QCoreApplication::postEvent(&window, new QCloseEvent);
            if (n == 1100) Save("flashing-close-refused");
        };
        button(window, vt::kFlashDevice)->click();
        std::printf("  adapter closes after the flash: %d\n", driver->closes);
        Save("complete-after-refused-close");
        button(window, vt::kOk)->click();
    }
    // The two start-up refusals: another copy holds the lock; no adapter attached.
    {
        auto driver = Emulated("device=1");
        vt::window::InstanceLock running(lockFolder.filePath(QStringLiteral("c.lock")));
        running.TryAcquire();
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("c.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        SaveBoxOf("start-second-copy");
        window.Form_Load();
    }
    {
        auto driver = Emulated("adapter=none");
        vt::window::InstanceLock lock(lockFolder.filePath(QStringLiteral("d.lock")));
        vt::window::frmStart window(*driver, vt::BuiltInResources(), messages, lock, QStringLiteral("vantorelle-updater"));
        SaveBoxOf("start-no-adapter");
        window.Form_Load();
    }
    return 0;
}
