#include "window/frmStart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "platform/TerminationSignals.h"

namespace vt::window {
namespace {

// The layout is drawn in twips, 15 to a pixel at 96 dpi; Qt scales the pixels on
// high-dpi screens by itself.
constexpr int kTwipsPerPixel = 15;
constexpr int kClientWidth = 4710 / kTwipsPerPixel;   // 314
constexpr int kClientHeight = 4020 / kTwipsPerPixel;  // 268
// The window's text is at most 8 points; smaller where the platform's font is too
// wide for the idle prompt to fit the status line whole.
constexpr double kLargestPointSize = 8;
constexpr double kSmallestPointSize = 6;
// How long events wait while a flash runs, at most (PumpEvents).
constexpr qint64 kPassIntervalMs = 16;
constexpr int kBlocksPerPass = 32;

QRect Twips(int left, int top, int width, int height) {
    auto px = [](int twips) { return static_cast<int>(std::lround(twips / double(kTwipsPerPixel))); };
    return {px(left), px(top), px(width), px(height)};
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int ToBarUnits(double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, double(std::numeric_limits<int>::max()))));
}

// The largest size of `base`, in half points, at which `text` fits `box`.
QFont FittedFont(QFont base, const QString& text, QSize box) {
    for (double size = kLargestPointSize; size > kSmallestPointSize; size -= 0.5) {
        base.setPointSizeF(size);
        const QFontMetrics metrics(base);
        if (metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height()) return base;
    }
    base.setPointSizeF(kSmallestPointSize);
    return base;
}

}  // namespace

frmStart::frmStart(AdapterDriver& driver, const ResourceStore& resources, MessagePresenter& messages,
                   InstanceLock& instance, QString executableName, std::string adapterSerial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      resources_(resources),
      messages_(messages),
      form_(driver, resources, *this, instance, executableName.toStdString(), std::move(adapterSerial)) {
    setObjectName(QStringLiteral("frmStart"));
    setFixedSize(kClientWidth, kClientHeight);
    setSizeGripEnabled(false);
    setWindowIcon(QIcon(QStringLiteral(":/icon/vantorelle-updater.png")));
    BuildControls();
    // The idle prompt is the longest text the status line shows.
    setFont(FittedFont(font(), kIdlePrompt, statusText_->contentsRect().size()));
}

void frmStart::BuildControls() {
    picture1_ = new QLabel(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setGeometry(Twips(1125, 360, 2460, 1860));
    picture1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picture1_->setAlignment(Qt::AlignCenter);

    auto makeLabel = [this](const char* name, QRect where) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(where);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    deviceName_ = makeLabel("DeviceName", Twips(375, 2400, 3975, 255));
    statusText_ = makeLabel("StatusText", Twips(360, 2760, 3975, 255));

    struct ButtonSpec {
        const char* caption;
        QRect where;
    };
    const std::array<ButtonSpec, kButtonCount> specs{{
        {"Find Device", Twips(1448, 3240, 1815, 495)},
        {"Flash Device", Twips(608, 3240, 1455, 495)},
        {"Abort Flash", Twips(2648, 3240, 1455, 495)},
        {"Ok!", Twips(1815, 3240, 1080, 495)},
    }};
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(specs[i].caption), this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->setGeometry(specs[i].where);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Button_Click(i); });
        buttons_[i] = button;
    }

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setGeometry(Twips(1088, 3270, 2535, 435));
    progressBar_->setToolTip(QStringLiteral("This bar shows the current progress of an operation."));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
}

bool frmStart::Form_Load() {
    loading_ = true;
    const bool shown = form_.Form_Load();
    loading_ = false;
    return shown;
}

void frmStart::CloseOnTerminationSignals(platform::TerminationSignals& termination) {
    if (!termination.Installed()) return;
    auto* notifier = new QSocketNotifier(termination.ReadableEnd(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, &termination] {
        if (termination.Drain() == 0) return;
        // Start-up shows its boxes ("already running", "Hardware Not Present") before
        // the window exists, and the program ends when they are dismissed: a request
        // to end it dismisses the box, as its OK does.
        if (loading_) {
            if (QWidget* box = QApplication::activeModalWidget(); box && box != this) box->close();
            return;
        }
        close();
    });
}

void frmStart::closeEvent(QCloseEvent* event) {
    if (form_.RequestClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Qt places a window before the window manager has framed it, and without the frame
// (the title bar) the window sits half a title bar or more too high. The frame is
// known by the time the window is first painted; it is centred again then, once.
void frmStart::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) CentreOnScreen();
}

void frmStart::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (placed_ || !windowHandle() || windowHandle()->frameMargins().isNull()) return;
    placed_ = true;
    CentreOnScreen();
}

// Centres the frame as far as it is known: the window manager's frame once the window
// is framed, the bare client area before.
void frmStart::CentreOnScreen() {
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(screen()->availableGeometry().center());
    if (windowHandle()) {
        windowHandle()->setFramePosition(outer.topLeft());
    } else {
        move(outer.topLeft());
    }
}

// FormView

void frmStart::SetCaption(std::string_view text) { setWindowTitle(FromUtf8(text)); }

void frmStart::SetStatusText(std::string_view text) { statusText_->setText(FromUtf8(text)); }

void frmStart::SetDeviceName(std::string_view text) { deviceName_->setText(FromUtf8(text)); }

void frmStart::ShowPicture(int id) {
    QPixmap picture;
    if (auto bytes = resources_.FindPicture(id)) {
        picture.loadFromData(bytes->data(), static_cast<uint>(bytes->size()), "BMP");
    }
    picture1_->setPixmap(picture);
}

void frmStart::SetButtonVisible(int index, bool visible) { buttons_.at(index)->setVisible(visible); }

void frmStart::SetButtonEnabled(int index, bool enabled) { buttons_.at(index)->setEnabled(enabled); }

void frmStart::SetProgressVisible(bool visible) {
    ShowPendingProgress();
    progressBar_->setVisible(visible);
}

void frmStart::SetProgressMax(double max) {
    ShowPendingProgress();
    progressBar_->setMaximum(ToBarUnits(max));
}

// The engines report every block, but the bar is a few hundred pixels wide, and each
// setValue costs the style, locale and accessibility work of deciding on a repaint. A
// value less than one pixel on from the shown one waits until the bar moves, is
// changed or hidden, or the flash ends.
void frmStart::SetProgressValue(double value) {
    pendingProgress_ = ToBarUnits(value);
    const qint64 shown = progressBar_->value();
    const qint64 range = std::max(1, progressBar_->maximum() - progressBar_->minimum());
    const qint64 step = *pendingProgress_ - shown;
    if (step < 0 || step * std::max(1, progressBar_->width()) >= range || *pendingProgress_ >= progressBar_->maximum()) {
        ShowPendingProgress();
    }
}

void frmStart::ShowPendingProgress() {
    if (pendingProgress_) progressBar_->setValue(*pendingProgress_);
    pendingProgress_.reset();
}

void frmStart::ShowBox(const form::Box& box) {
    const MessageIcon icon = box.icon == form::BoxIcon::Stop ? MessageIcon::Stop : MessageIcon::None;
    messages_.Show({FromUtf8(box.text), FromUtf8(box.title), icon}, isVisible() ? this : nullptr);
}

// The engines ask after every block, at real speed some two hundred times a second,
// and each pass of the event loop polls the platform and walks Qt's event sources:
// that was the window's largest cost while flashing. Events are passed on once a
// frame of a 60 Hz screen has gone by, or after kBlocksPerPass calls where the link
// is faster than the clock (the instant emulator runs thousands of blocks in a
// frame). Nothing the user sees waits for a pass: the bar's setValue repaints at
// once, and a close request or a termination signal is answered within the frame.
void frmStart::PumpEvents() {
    if (++callsSincePass_ < kBlocksPerPass && sincePass_.isValid() && !sincePass_.hasExpired(kPassIntervalMs)) {
        return;
    }
    callsSincePass_ = 0;
    QCoreApplication::processEvents();
    sincePass_.start();
}

void frmStart::HideWindow() { hide(); }

void frmStart::EndProgram() { emit Ended(); }

void frmStart::WriteNote(std::string_view line) { std::cerr << line << std::endl; }

}  // namespace vt::window
