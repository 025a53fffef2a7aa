#include "platform/FocusWindowTrace.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include "platform/TraceFile.h"

namespace korvel {

namespace {

constexpr const char* kVariable = "KORVEL_FOCUS_TRACE";

} // namespace

FocusWindowTrace::FocusWindowTrace() : QObject(qApp) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [](QWindow* window) { TraceFile::Append(kVariable, Line(window)); });
    // A window may have the focus already.
    if (QWindow* window = QGuiApplication::focusWindow()) {
        TraceFile::Append(kVariable, Line(window));
    }
}

void FocusWindowTrace::Install() {
    const char* path = std::getenv(kVariable);
    if (!path || !*path || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        qApp->findChild<FocusWindowTrace*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    new FocusWindowTrace(); // owned by the application object
}

QString FocusWindowTrace::Line(const QWindow* window) {
    const QString pid = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('\t');
    // A window that has the focus has its native window already: asking for its id makes none.
    if (!window || !window->handle()) {
        return pid + QStringLiteral("0\tnone");
    }
    return pid + QString::number(window->winId()) +
           (window->type() == Qt::Popup ? QStringLiteral("\tpopup") : QStringLiteral("\twindow"));
}

} // namespace korvel
