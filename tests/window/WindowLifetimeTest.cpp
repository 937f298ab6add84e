// Start-up and shutdown: the second copy, the missing adapter, and closing the window
// on each screen and while a flash runs.

#include <sys/wait.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QTest>

#include "WindowFixture.h"

namespace vt::test {
namespace {

TEST_F(WindowTest, SecondCopyIsRefusedWithoutOpeningAnAdapter) {
    TestApplication();
    window::InstanceLock firstCopy(lockFolder.filePath("updater.lock"));
    ASSERT_TRUE(firstCopy.TryAcquire());

    EXPECT_FALSE(Start("device=1"));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QStringLiteral("vantorelle-updater already running! "));
    EXPECT_EQ(presenter.boxes[0].message.title, window::kApplicationTitle);
    EXPECT_EQ(presenter.boxes[0].message.icon, window::MessageIcon::Stop);
    EXPECT_EQ(driver->opens, 0);
    EXPECT_FALSE(window->isVisible());
}

TEST(InstanceLockTest, LockOfACopyThatDiedDoesNotBlockTheNextStart) {
    QTemporaryDir folder;
    const QString path = folder.filePath("updater.lock");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The first copy takes the lock and dies without releasing it.
        window::InstanceLock first(path);
        _exit(first.TryAcquire() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path)) << "the dead copy left no lock behind";

    window::InstanceLock next(path);
    EXPECT_TRUE(next.TryAcquire());
}

TEST_F(WindowTest, NoAdapterShowsOnlyTheHardwareBoxAndNeverTheWindow) {
    EXPECT_FALSE(Start("adapter=none"));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].message.text, QStringLiteral("Serial Link, VDP, or Telemetry Station not found!"));
    EXPECT_EQ(presenter.boxes[0].message.title, QStringLiteral("Hardware Not Present"));
    EXPECT_EQ(presenter.boxes[0].message.icon, window::MessageIcon::None);
    EXPECT_FALSE(presenter.boxes[0].windowWasVisible);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(driver->closes, 0);  // nothing was opened
    // The window was unloaded before the box, so it is finished: a later close neither
    // shuts it down again nor signals the program's end.
    window->close();
    EXPECT_EQ(ended->count(), 0);
}

// Escape would hide the dialog while the program and its open adapter live on with
// no window: it does nothing, on the idle and on the ready screen.
TEST_F(WindowTest, EscapeDoesNothing) {
    ASSERT_TRUE(Start("device=1"));
    auto pressEscape = [&] { QTest::keyClick(window.get(), Qt::Key_Escape); };
    pressEscape();
    EXPECT_TRUE(window->isVisible());
    ExpectIdle();
    Click(kFindDevice);
    pressEscape();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Button(kFlashDevice)->isVisible());
    EXPECT_EQ(driver->closes, 0);
    EXPECT_EQ(ended->count(), 0);
}


struct ScreenCase {
    const char* name;
    const char* spec;
    std::vector<int> clicks;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class CloseOnScreen : public WindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CloseOnScreen, ClosesTheAdapterOnceAndEndsTheProgram) {
    ASSERT_TRUE(Start(GetParam().spec));
    for (int index : GetParam().clicks) Click(index);
    EXPECT_EQ(driver->closes, 0);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(driver->closes, 1);
    EXPECT_EQ(driver->callsAfterClose, 0);
    EXPECT_EQ(ended->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CloseOnScreen,
    ::testing::Values(ScreenCase{"idle", "device=1", {}}, ScreenCase{"checking", "device=1,cpu=13", {kFindDevice}},
                      ScreenCase{"ready", "device=1", {kFindDevice}},
                      ScreenCase{"complete", "device=1", {kFindDevice, kFlashDevice}}),
    [](const auto& info) { return std::string(info.param.name); });

// A close request arrives through the event pump part-way through the flash: it is
// refused, the flash runs to its end and its outcome is shown (its own failure box,
// or the complete screen until Ok!), and then the window closes.
struct FlashClose {
    const char* spec;
    std::int16_t result;
    std::size_t boxes;
};

void PrintTo(const FlashClose& c, std::ostream* os) { *os << c.spec; }

class CloseDuringFlash : public WindowTest, public ::testing::WithParamInterface<FlashClose> {};

TEST_P(CloseDuringFlash, IsRefusedUntilTheFlashHasEnded) {
    ASSERT_TRUE(Start(GetParam().spec));
    Click(kFindDevice);
    bool visibleAfterRequest = false;
    QString statusAfterRequest;
    driver->onWrite = [&](int n) {
        if (n == 100) QCoreApplication::postEvent(window.get(), new QCloseEvent);
        if (n == 300) {
            visibleAfterRequest = window->isVisible();
            statusAfterRequest = StatusText()->text();
            EXPECT_EQ(driver->closes, 0);
        }
    };
    Click(kFlashDevice);
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_EQ(statusAfterRequest, QStringLiteral("Flashing device... (closes when done)"));
    EXPECT_EQ(window->State().OperationResult, GetParam().result);
    EXPECT_EQ(presenter.boxes.size(), GetParam().boxes);
    EXPECT_GT(driver->writes, 300);
    if (GetParam().result == 0) {
        // The complete screen stays, the adapter already closed, until it is dismissed.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(StatusText()->text(), QStringLiteral("Flash Complete!"));
        EXPECT_EQ(driver->closes, 1);
        EXPECT_EQ(ended->count(), 0);
        Click(kOk);
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(driver->closes, 1);
    EXPECT_EQ(driver->callsAfterClose, 0);
    EXPECT_EQ(ended->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CloseDuringFlash,
                         ::testing::Values(FlashClose{"device=1", 0, 0},
                                           FlashClose{"device=1,faults=refuse@400-600", -1, 1}));

}  // namespace
}  // namespace vt::test
