// The real message box, closed from a timer once it is up.

#include <QMessageBox>
#include <QTimer>

#include "WindowFixture.h"
#include "window/MessageBoxPresenter.h"

namespace vt::test {
namespace {

// One parameter set: the icon the presenter is asked for, the QMessageBox icon the box must show
// for it, and whether the box must carry the stays-on-top hint.
struct BoxCase {
    window::MessageIcon icon;
    QMessageBox::Icon shownIcon;
    bool onTop;
};

class RealMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealMessageBox, IsModalWithOneOkButton) {
    TestApplication();
    bool seen = false;
    // A zero-delay timer fires only once Show has entered the modal box's own event loop, so the
    // lambda inspects the live box; clicking Ok ends that loop and lets Show return. If no modal
    // QMessageBox is up, ASSERT_NE leaves the lambda early and `seen` stays false.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->text(), QStringLiteral("No device detected!"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Check Device"));
        EXPECT_EQ(box->icon(), GetParam().shownIcon);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), GetParam().onTop);
        box->button(QMessageBox::Ok)->click();
    });
    window::MessageBoxPresenter presenter;
    presenter.Show({QStringLiteral("No device detected!"), QStringLiteral("Check Device"), GetParam().icon}, nullptr);
    EXPECT_TRUE(seen);
}

// Stop must map to Critical and stay on top; None must map to NoIcon without the hint.
INSTANTIATE_TEST_SUITE_P(Icons, RealMessageBox,
                         ::testing::Values(BoxCase{window::MessageIcon::None, QMessageBox::NoIcon, false},
                                           BoxCase{window::MessageIcon::Stop, QMessageBox::Critical, true}));

}  // namespace
}  // namespace vt::test
