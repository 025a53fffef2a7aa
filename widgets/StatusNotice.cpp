#include "widgets/StatusNotice.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

#include "platform/UserPrompts.h"

namespace korvel {

StatusNotice::StatusNotice(QWidget* idleText, QStatusBar* bar)
    : QWidget(bar), m_pBar(bar), m_pIdleText(idleText), m_pLine(new QLabel(this)),
      m_pDetails(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pLine);
    layout->addWidget(m_pDetails);
    layout->addStretch(1);
    m_pDetails->setText(tr("Details..."));
    m_pDetails->setToolTip(tr("Show all that was changed"));
    // No taller than the bar's texts: a button of the usual height would make the bar grow.
    m_pDetails->setMaximumHeight(m_pLine->sizeHint().height() + 4);
    connect(m_pDetails, &QToolButton::clicked, this, &StatusNotice::OpenDetails);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StatusNotice::OnTimeUp);
    // While the bar shows a message of its own it hides its widgets, this one among them, and
    // shows them again after; the idle text comes back in its place only when the post is over.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty()) {
            ShowWhatIsDue();
        }
    });
    hide();
}

StatusNotice* StatusNotice::Of(const QWidget* window) {
    const auto* main = qobject_cast<const QMainWindow*>(window ? window->window() : nullptr);
    if (!main) {
        return nullptr;
    }
    // Asking for statusBar() would make a bar for a window without one.
    const auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar ? bar->findChild<StatusNotice*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void StatusNotice::Post(const QString& line, const Message& message, int shownMs) {
    m_pLine->setText(line);
    m_message = message;
    m_bPosted = true;
    if (underMouse()) {
        m_timer.stop();
        m_nTimeLeftMs = shownMs;
    } else {
        m_timer.start(shownMs);
    }
    ShowWhatIsDue();
}

void StatusNotice::OnTimeUp() {
    m_bPosted = false;
    ShowWhatIsDue();
}

// The time stands still while the pointer is on the notice, about to open its details.
void StatusNotice::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (m_bPosted && m_timer.isActive()) {
        m_nTimeLeftMs = m_timer.remainingTime();
        m_timer.stop();
    }
}

void StatusNotice::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_bPosted && !m_timer.isActive()) {
        m_timer.start(std::max(m_nTimeLeftMs, 0));
    }
}

QString StatusNotice::Line() const {
    return m_pLine->text();
}

void StatusNotice::OpenDetails() const {
    UserPrompts::Current().ShowMessage(UserPrompts::Icon::Information, m_message.title, m_message.text,
                                       m_message.details);
}

void StatusNotice::ShowWhatIsDue() {
    if (!m_pBar->currentMessage().isEmpty()) {
        // The bar's message stands over both; the bar shows its widgets again when it ends,
        // except for one hidden on purpose.
        if (!IsPosted()) {
            hide();
        }
        return;
    }
    const bool posted = IsPosted();
    setVisible(posted);
    if (m_pIdleText) {
        m_pIdleText->setVisible(!posted);
    }
}

} // namespace korvel
