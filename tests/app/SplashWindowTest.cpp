/*
 * Checks that the splash window stays away while disabled, is made once however often it is shown,
 * and goes down on the first key press. The switch and the instance are static, so each test sets
 * the switch before calling Show. Events go to an unrelated widget, which shows that the splash
 * sees them whichever window they are meant for.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/SplashWindow.h"

namespace korvel {
namespace {

TEST(SplashWindow, DisabledShowsNothing) {
    CSplashWindow::Enable(false);
    QWidget parent;
    CSplashWindow::Show(&parent);
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
}

TEST(SplashWindow, TheFirstKeyPressTakesItDownAndIsSwallowed) {
    if (CSplashWindow::LoadPicture().isNull()) {
        GTEST_SKIP() << "the splash picture is not built in";
    }
    CSplashWindow::Enable(true);
    QWidget parent;
    CSplashWindow::Show(&parent);
    // The guarded pointer turns null when the window is deleted, which the last check needs; a raw
    // pointer would dangle.
    QPointer<CSplashWindow> splash = CSplashWindow::Instance();
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->size(), CSplashWindow::LoadPicture().size());
    CSplashWindow::Show(&parent); // a second one is not made
    EXPECT_EQ(CSplashWindow::Instance(), splash.data());

    struct KeyCatcher : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } target;
    // A mouse move and a key release pass and leave the splash up.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&target, &release);
    EXPECT_TRUE(CSplashWindow::Instance());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(target.keys, 0) << "the key that took the splash down reaches no window";
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    // The same press sent again reaches the target, so just one is swallowed.
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(target.keys, 1);
    QApplication::processEvents();
    EXPECT_FALSE(splash) << "the window is gone";
}

} // namespace
} // namespace korvel
