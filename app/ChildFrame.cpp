#include "app/ChildFrame.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>

#include "editor/Korvel1View.h"
#include "gesture/Korvel1Doc.h"
#include "resources/StringTable.h"

namespace korvel {

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setOption(QMdiSubWindow::RubberBandResize, false);
    setFixedSize(kInitialSize);
    ShowPromptsOnSystemMenu();
}

CChildFrame::~CChildFrame() = default;

void CChildFrame::Attach(CKorvel1View* view, CKorvel1Doc* document) {
    m_pView = view;
    m_pDocument = document;
    setWidget(view);
    // The document is destroyed with the frame, after the view (which stops its animation first).
    document->setParent(this);
    ShowTitle(document->GetTitle());
    setWindowModified(document->IsModified());
    connect(document, &CKorvel1Doc::TitleChanged, this, &CChildFrame::ShowTitle);
    connect(document, &CKorvel1Doc::ModifiedChanged, this, &QWidget::setWindowModified);
    document->SetCloseRequest([this] { close(); });
    connect(view, &CKorvel1View::FrameSizeWanted, this, &CChildFrame::SetOuterSize);
    connect(view, &CKorvel1View::FrameFitWanted, this, &CChildFrame::FitToView);
    view->SetFrameRoom([this] { return CKorvel1View::FrameRoom{LargestOuterSize(), contentsMargins()}; });
}

namespace {

// A main window not shown yet has not placed its parts (the area among them) for its size.
void PlaceParts(QWidget* window) {
    if (QLayout* layout = window->layout()) {
        layout->activate();
    }
}

// What the area shows of its windows. An area not shown yet has not placed its viewport: that
// then takes the area's inside.
QSize ViewportSize(const QMdiArea* area) {
    return area->isVisible() ? area->viewport()->size() : area->contentsRect().size();
}

// What the window manager's frame takes around a window, which is known once it is shown; until
// then about a caption and two borders are allowed for.
QSize Decoration(const QWidget* window) {
    constexpr QSize kDecorationAllowance(8, 32);
    return window->isVisible() ? window->frameGeometry().size() - window->size() : kDecorationAllowance;
}

} // namespace

QSize CChildFrame::LargestOuterSize() const {
    QMdiArea* area = mdiArea();
    if (!area) {
        return {};
    }
    QWidget* main = area->window();
    const QScreen* screen = main->screen();
    if (!screen) {
        return {};
    }
    PlaceParts(main);
    // The main window's menu, tool and status bars and its frame stay around the area.
    const QSize around = main->size() + Decoration(main) - ViewportSize(area);
    return (screen->availableGeometry().size() - around).expandedTo(QSize(0, 0));
}

QString CChildFrame::MarkedTitle(const QString& title) {
    // Qt shows a doubled placeholder as one, and puts the mark in place of a single one.
    QString marked = title;
    marked.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return marked + QStringLiteral("[*]");
}

void CChildFrame::ShowTitle(const QString& title) {
    setWindowTitle(MarkedTitle(title));
}

void CChildFrame::SetOuterSize(QSize outer) {
    setFixedSize(outer);
    ShowWhole();
}

void CChildFrame::ShowWhole() {
    QMdiArea* area = mdiArea();
    if (!area) {
        return;
    }
    QWidget* main = area->window();
    PlaceParts(main);
    const QSize missing = (size() - ViewportSize(area)).expandedTo(QSize(0, 0));
    const QScreen* screen = main->screen();
    if (!missing.isNull() && screen &&
        !(main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect available = screen->availableGeometry();
        const QSize grown = (main->size() + missing).boundedTo(available.size() - Decoration(main));
        if (grown != main->size()) {
            main->resize(grown);
            // Kept on the screen: a window grown past its right or bottom edge moves back.
            const QSize whole = grown + Decoration(main);
            main->move(
                std::max(available.left(), std::min(main->x(), available.right() + 1 - whole.width())),
                std::max(available.top(), std::min(main->y(), available.bottom() + 1 - whole.height())));
            PlaceParts(main);
        }
    }
    // Where the window would still stick out of the area, it moves in as far as the area allows.
    const QSize room = ViewportSize(area);
    const QPoint place(std::max(0, std::min(x(), room.width() - width())),
                       std::max(0, std::min(y(), room.height() - height())));
    if (place != pos()) {
        move(place);
    }
}

void CChildFrame::FitToView(QSize client) {
    // The subwindow keeps its caption and borders as its contents margins.
    setFixedSize(client.grownBy(contentsMargins()));
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_pDocument && !m_pDocument->SaveModified()) {
        event->ignore();
        return;
    }
    if (m_pView) {
        m_pView->StopPlayback();
    }
    QMdiSubWindow::closeEvent(event);
}

// The system menu has no room to resize or maximise a fixed window; its other items show their
// prompts in the status bar while highlighted.
void CChildFrame::ShowPromptsOnSystemMenu() {
    QMenu* menu = systemMenu();
    if (!menu) {
        return;
    }
    const struct {
        const char* text;
        int prompt;
    } items[] = {{"&Restore", kPromptRestore},   {"&Move", kPromptWindowMove},   {"&Size", kPromptWindowSize},
                 {"Mi&nimize", kPromptMinimize}, {"Ma&ximize", kPromptMaximize}, {"Stay on &Top", 0},
                 {"&Close", kPromptCloseWindow}};
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        for (const auto& item : items) {
            // The subwindow's own items, in its own words.
            if (text == QCoreApplication::translate("QMdiSubWindow", item.text)) {
                if (item.prompt == kPromptWindowSize || item.prompt == kPromptMaximize) {
                    menu->removeAction(action); // the subwindow would show it again on its own
                } else if (item.prompt) {
                    action->setStatusTip(StringTable::Prompt(item.prompt));
                }
            }
        }
    }
}

} // namespace korvel
