#include "platformwidgets/InputState.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platformwidgets;

namespace {

constexpr qint16 kDown = qint16(0x8000);
constexpr qint16 kDownAndPressed = qint16(0x8001);

} // namespace

TEST(AsyncKeyState, ReadingClearsThePressLatch)
{
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    SetKeyDown(VK_ESCAPE, true);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDownAndPressed);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDown);
    SetKeyDown(VK_ESCAPE, true); // still held: no new press
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDown);
    SetKeyDown(VK_ESCAPE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    // A press and release between two reads is still seen once.
    SetKeyDown(VK_ESCAPE, true);
    SetKeyDown(VK_ESCAPE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    LatchKeyPress(VK_ESCAPE);
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0); // keys latch on their own
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);

    SetKeyDown(VK_LBUTTON, true);
    ResetInputState();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    for (int invalid : { 0, -1, 256 })
        EXPECT_EQ(GetAsyncKeyState(invalid), 0);
}

TEST(AsyncKeyState, TheApplicationFilterTracksKeysAndMouseButtons)
{
    InstallInputStateFilter();
    InstallInputStateFilter(); // once only: a second filter would not change the result
    QWidget widget;
    const auto send = [&](QEvent &&e) { QApplication::sendEvent(&widget, &e); };
    const auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
        send(QMouseEvent(type, QPointF(5, 5), QPointF(5, 5), button,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier));
    };

    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDownAndPressed);
    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true));
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDown);
    send(QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);

    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier));
    send(QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), kDownAndPressed);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), kDownAndPressed);

    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), kDownAndPressed);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    mouse(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), kDownAndPressed);
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton);
    EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), kDownAndPressed);

    // Releases outside the application never arrive: leaving it lets everything go.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
}

// Esc tapped on a window whose key handler opens a modal question: the release goes to the
// window the question blocks, and Qt drops it before the application's filter sees it. Once the
// question is gone, Esc is not held (every search would end at once), and the tap still counts
// once. The same for a mouse button whose release the opening box took.
TEST(AsyncKeyState, AModalWindowLetsGoOfWhatItsOpeningSwallowed)
{
    InstallInputStateFilter();
    ResetInputState();
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow *handle = window.windowHandle();

    QTest::keyPress(handle, Qt::Key_Escape); // through the window system, as the user's key
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QDialog question(&window);
    question.setModal(true);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
    QTest::keyRelease(handle, Qt::Key_Escape); // blocked: never delivered
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 10));
    question.close();
    QCoreApplication::processEvents();

    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1) << "not held, but the tap is seen once";
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & kDown, 0);

    // Without a modal window nothing is let go.
    QTest::keyPress(handle, Qt::Key_Escape);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), kDownAndPressed);
    QTest::keyRelease(handle, Qt::Key_Escape);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    ResetInputState();
}
