#pragma once
// The real window on an emulated adapter and device (instant link speed), with a
// message presenter that records the boxes instead of opening them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputDevice>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CountingDriver.h"
#include "drivers/DriverChoice.h"
#include "images/BuiltInResources.h"
#include "window/frmStart.h"

namespace vt::test {

// One QApplication for the test process, on the platform that CTest sets (offscreen).
inline QApplication& TestApplication() {
    // Qt makes up a keyboard for the first key event on the offscreen platform, owned
    // by the application but listed in a list of its own. Making that list first lets
    // it outlive the application, whose end deletes the keyboard and unlists it.
    static const auto devicesBefore = QInputDevice::devices();
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct ShownBox {
    window::Message message;
    bool ownerVisible;       // the box belongs to the visible window
    bool windowWasVisible;   // the window was on screen when the box came up
};

class RecordingPresenter : public window::MessagePresenter {
public:
    std::vector<ShownBox> boxes;
    QWidget* window = nullptr;

    void Show(const window::Message& message, QWidget* owner) override {
        boxes.push_back({message, owner && owner->isVisible(), window && window->isVisible()});
    }
};

// What the window shows, read from its widgets.
struct ShownScreen {
    QString status;
    QString deviceName;
    int picture;  // id of the picture Picture1 shows, -1 if none of the store's
    std::array<bool, kButtonCount> buttons;
    bool progress;
};

inline int ShownPictureId(const QLabel& label) {
    const QImage shown = label.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    for (int id : BuiltInResources().PictureIds()) {
        const auto bytes = BuiltInResources().FindPicture(id);
        QPixmap candidate;
        candidate.loadFromData(bytes->data(), static_cast<uint>(bytes->size()), "BMP");
        if (candidate.toImage().convertToFormat(QImage::Format_RGB32) == shown) return id;
    }
    return -1;
}

class WindowTest : public ::testing::Test {
protected:
    // Builds the window on the emulated set-up `spec` and runs Form_Load.
    bool Start(const std::string& spec) { return StartWith(DriverChoice{"emulator", spec, EmulatorSpeed::Instant}); }
    // Builds the window on the driver backend `choice` picks and runs Form_Load.
    bool StartWith(const DriverChoice& choice) {
        TestApplication();
        std::string error;
        auto inner = CreateDriver(choice, error);
        if (!inner) {
            ADD_FAILURE() << error;
            return false;
        }
        driver = std::make_unique<CountingDriver>(std::move(inner));
        lock = std::make_unique<window::InstanceLock>(lockFolder.filePath("updater.lock"));
        window = std::make_unique<window::frmStart>(*driver, BuiltInResources(), presenter, *lock,
                                                     QStringLiteral("vantorelle-updater"));
        presenter.window = window.get();
        ended = std::make_unique<QSignalSpy>(window.get(), &window::frmStart::Ended);
        if (!window->Form_Load()) return false;
        window->show();
        return true;
    }

    template <class T>
    T* Control(const char* name) const {
        auto* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QPushButton* Button(int index) const {
        return Control<QPushButton>(QStringLiteral("Button%1").arg(index).toLatin1().constData());
    }
    QLabel* StatusText() const { return Control<QLabel>("StatusText"); }
    QLabel* DeviceName() const { return Control<QLabel>("DeviceName"); }
    QProgressBar* ProgressBar() const { return Control<QProgressBar>("ProgressBar"); }

    // Clicks a button the way a user can: only a shown, enabled one.
    void Click(int index) {
        ASSERT_TRUE(Button(index)->isVisible()) << "button " << index << " is hidden";
        ASSERT_TRUE(Button(index)->isEnabled()) << "button " << index << " is disabled";
        Button(index)->click();
    }

    ShownScreen Screen() const {
        ShownScreen s{StatusText()->text(), DeviceName()->text(), ShownPictureId(*Control<QLabel>("Picture1")), {}, ProgressBar()->isVisible()};
        for (int i = 0; i < kButtonCount; ++i) s.buttons[i] = Button(i)->isVisible();
        return s;
    }

    void ExpectIdle() const {
        const auto s = Screen();
        EXPECT_EQ(s.status, window::kIdlePrompt);
        EXPECT_EQ(s.deviceName, QString());
        EXPECT_EQ(s.picture, 100);
        EXPECT_EQ(s.buttons, (std::array<bool, kButtonCount>{true, false, false, false}));
        EXPECT_FALSE(s.progress);
    }

    // Every label's text is drawn whole in the font the window uses.
    void ExpectTextsFit() const {
        for (auto* label : {StatusText(), DeviceName()}) {
            const QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << label->objectName().toStdString() << ": " << label->text().toStdString();
            EXPECT_LE(metrics.height(), label->contentsRect().height()) << label->objectName().toStdString();
        }
    }

    QTemporaryDir lockFolder;
    RecordingPresenter presenter;
    std::unique_ptr<CountingDriver> driver;
    std::unique_ptr<window::InstanceLock> lock;
    std::unique_ptr<window::frmStart> window;
    std::unique_ptr<QSignalSpy> ended;
};

}  // namespace vt::test
