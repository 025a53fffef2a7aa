#pragma once

#include <QMdiSubWindow>

#include "resources/CmdTarget.h"

namespace korvel {

class CKorvel1Doc;
class CKorvel1View;

/// The window of one gesture inside the main window: made 360 x 310 pixels, with a caption (the
/// document's title, marked "*" while the gesture has unsaved changes), a system menu and a
/// minimise button, but no sizing border and no maximise button, so only its view changes its
/// size. Closing it asks the document's close prompt.
class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{360, 310};

    explicit CChildFrame(QWidget* parent = nullptr);
    ~CChildFrame() override;

    /// Takes @p view as its content and @p document as what it shows (and owns); the view's size
    /// requests size the window from then on.
    void Attach(CKorvel1View* view, CKorvel1Doc* document);
    CKorvel1View* View() const { return m_pView; }
    CKorvel1Doc* Document() const { return m_pDocument; }

    /// @p title as a window title with the place of the modified mark ("[*]" at its end); a
    /// "[*]" in the title itself is kept as it reads.
    static QString MarkedTitle(const QString& title);

    /// Gives the whole window (caption and borders included) this size, and makes it seen whole:
    /// the main window grows for it as far as the screen has room, and the window moves into the
    /// main window's area where it would stick out.
    void SetOuterSize(QSize outer);
    /// The largest whole size this window can be seen at: what the main window's area holds when
    /// the main window takes the screen's room for windows. Empty outside an area.
    QSize LargestOuterSize() const;
    /// Sizes the window so that its content area is exactly @p client.
    void FitToView(QSize client);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPromptsOnSystemMenu();
    void ShowTitle(const QString& title);
    void ShowWhole();

    CKorvel1View* m_pView = nullptr;
    CKorvel1Doc* m_pDocument = nullptr;
};

} // namespace korvel
