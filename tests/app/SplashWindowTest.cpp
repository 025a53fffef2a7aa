/*
 * Checks when the splash window appears and how the first key press or click removes it. Enable()
 * sets a state shared by the whole process, so each test sets it before calling Show(). Instance()
 * is the current splash, or null when there is none. The events go to an unrelated widget that
 * counts what reaches it, which shows that the splash sees input meant for other windows and
 * swallows the press that ends it.
 */
#include <functional>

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
    // A QPointer turns null when its object is deleted, so it can tell later that the window
    // itself is gone, and not just that Instance() was reset.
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
    // sendEvent() delivers at once and returns after the event is handled, so the state can be
    // checked without running an event loop.
    QApplication::sendEvent(&target, &move);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&target, &release);
    EXPECT_TRUE(CSplashWindow::Instance());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(target.keys, 0) << "the key that took the splash down reaches no window";
    // Instance() is null right after the press, while the deletion of the window is only checked
    // after events have been processed.
    EXPECT_EQ(CSplashWindow::Instance(), nullptr);
    QApplication::sendEvent(&target, &press);
    EXPECT_EQ(target.keys, 1);
    QApplication::processEvents();
    EXPECT_FALSE(splash) << "the window is gone";
}

// Before the event loop runs, showing the splash handles the events that wait: a press among
// them takes the splash down while it is being shown, is swallowed, and the next one passes.
TEST(SplashWindow, APressWhileItIsShownTakesItDown) {
    if (CSplashWindow::LoadPicture().isNull()) {
        GTEST_SKIP() << "the splash picture is not built in";
    }
    struct Catcher : QWidget {
        int presses = 0;
        void keyPressEvent(QKeyEvent*) override { ++presses; }
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    const struct {
        const char* what;
        // Makes a new event on the heap for each call, because postEvent() takes ownership and
        // deletes the event after delivery.
        std::function<QEvent*()> make;
    } cases[] = {
        {"a click",
         [] {
             return new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier);
         }},
        {"a key", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSplashWindow::Enable(true);
        QWidget parent;
        Catcher target;
        // Posted before Show(), so the press is already waiting when the splash handles the queue.
        QCoreApplication::postEvent(&target, c.make());
        CSplashWindow::Show(&parent);
        EXPECT_EQ(CSplashWindow::Instance(), nullptr);
        EXPECT_EQ(target.presses, 0) << "the press that took the splash down reaches no window";
        QCoreApplication::postEvent(&target, c.make());
        QApplication::processEvents();
        EXPECT_EQ(target.presses, 1);
        // Asks for deferred deletions by name, as processEvents() does not carry them out in every
        // case when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(parent.findChildren<CSplashWindow*>().isEmpty()) << "the window is gone";
    }
}

} // namespace
} // namespace korvel
