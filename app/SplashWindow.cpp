#include "app/SplashWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace korvel {

namespace {

bool g_bEnabled = false;
CSplashWindow* g_pInstance = nullptr;

} // namespace

void CSplashWindow::Enable(bool enabled) {
    g_bEnabled = enabled;
}

CSplashWindow* CSplashWindow::Instance() {
    return g_pInstance;
}

QImage CSplashWindow::LoadPicture() {
    return QImage(QStringLiteral(":/images/splash.bmp"));
}

void CSplashWindow::Show(QWidget* parent) {
    if (!g_bEnabled || g_pInstance) {
        return;
    }
    const QImage picture = LoadPicture();
    if (picture.isNull()) {
        return; // no splash, and nothing to report
    }
    // Deletes itself when dismissed (WA_DeleteOnClose); the parent is its owner window only.
    auto* splash = new CSplashWindow(picture, parent);
    g_pInstance = splash;
    // Before the event loop runs, Qt handles the events waiting while it shows a splash screen:
    // a key or click then dismisses it inside show(), which closes it only once show() is done.
    splash->m_bShowing = true;
    splash->show();
    splash->m_bShowing = false;
    if (splash->m_bDismissed) {
        splash->Dismiss();
    } else {
        splash->repaint();
    }
}

CSplashWindow::CSplashWindow(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmap(picture) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_bitmap.size());
    // Centred on the screen: the main window is still hidden.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    m_timer.start(kShowMs, this);
    qApp->installEventFilter(this);
}

CSplashWindow::~CSplashWindow() {
    qApp->removeEventFilter(this);
    if (g_pInstance == this) {
        g_pInstance = nullptr;
    }
}

void CSplashWindow::Dismiss() {
    m_timer.stop();
    qApp->removeEventFilter(this);
    // Gone at once for everyone who asks; the object itself is deleted once its window closes.
    if (g_pInstance == this) {
        g_pInstance = nullptr;
    }
    m_bDismissed = true;
    if (m_bShowing) {
        return; // Show() closes it when show() returns: closing it inside would delete it there
    }
    const QPointer<QWidget> main = parentWidget();
    close();
    if (main && main->isVisible()) {
        main->repaint();
    }
}

void CSplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_bitmap);
}

void CSplashWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        Dismiss();
    }
}

// The first key or mouse-button press anywhere takes the splash down and goes no further;
// moves, releases, characters and double clicks pass.
bool CSplashWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        if (watched->isWidgetType() || watched->isWindowType()) {
            Dismiss();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvel
