#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QStatusBar;
class QToolButton;

namespace korvel {

/// News for a status bar that is longer than the bar: a short line, and beside it a Details
/// button that opens the whole of it in a message, so that it can be read without hovering.
///
/// It lives in the bar's message place next to the bar's idle text, and stands in for that text
/// while it is posted: for the time the poster gives (which stands still while the pointer is
/// on the notice), after which the idle text returns. The bar's own messages (the menus'
/// prompts) still show over it while they last. A new post replaces the one shown.
class StatusNotice : public QWidget {
    Q_OBJECT
public:
    /// What the Details button opens: a message with @p title, @p text and, below it, @p details.
    struct Message {
        QString title;
        QString text;
        QString details;
    };

    /// A notice for @p bar that stands in for @p idleText (a widget in the bar's message place);
    /// add it to the bar beside that text. Hidden until something is posted.
    StatusNotice(QWidget* idleText, QStatusBar* bar);

    /// The notice of the status bar of @p window's main window, or null when it has none.
    static StatusNotice* Of(const QWidget* window);

    /// Shows @p line with @p message behind its Details button for @p shownMs milliseconds.
    void Post(const QString& line, const Message& message, int shownMs);
    /// Whether a post is being shown (or waits for one of the bar's messages to end).
    bool IsPosted() const { return m_bPosted; }
    QString Line() const;
    const Message& Posted() const { return m_message; }
    QToolButton* DetailsButton() const { return m_pDetails; }
    /// Opens the message of the post, as the Details button does.
    void OpenDetails() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnTimeUp();
    // Shows the post or the idle text, as the bar's message and the post's time allow.
    void ShowWhatIsDue();

    QStatusBar* m_pBar;
    QPointer<QWidget> m_pIdleText;
    QLabel* m_pLine;
    QToolButton* m_pDetails;
    Message m_message;
    bool m_bPosted = false;
    QTimer m_timer;
    int m_nTimeLeftMs = 0; ///< of the post's time, while the pointer is on the notice
};

} // namespace korvel
