#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

namespace korvel {

/// The borderless window with the splash picture, in the middle of the screen while the program
/// starts. It goes after 2000 ms, or at the first key or mouse-button press anywhere in the
/// program, which it swallows. There is at most one, and only when enabled.
class CSplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 2000;

    /// Whether a splash may be shown at all (from the command line).
    static void Enable(bool enabled);
    /// Makes and shows the splash window when enabled and none is up.
    static void Show(QWidget* parent);
    /// The splash window that is up, or nothing.
    static CSplashWindow* Instance();
    /// Takes the splash window down.
    void Dismiss();

    /// The picture the splash shows (its window takes the picture's size).
    static QImage LoadPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSplashWindow(const QImage& picture, QWidget* parent);
    ~CSplashWindow() override;

    QImage m_bitmap;
    QBasicTimer m_timer;
    bool m_bShowing = false;   ///< inside show(), which may handle waiting events
    bool m_bDismissed = false; ///< dismissed, its window closing or closed
};

} // namespace korvel
