#include "app/ChildFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>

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
    } items[] = {{"&Restore", 61202},  {"&Move", 61185},    {"&Size", 61184}, {"Mi&nimize", 61186},
                 {"Ma&ximize", 61187}, {"Stay on &Top", 0}, {"&Close", 61190}};
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        for (const auto& item : items) {
            // The subwindow's own items, in its own words.
            if (text == QCoreApplication::translate("QMdiSubWindow", item.text)) {
                if (item.prompt == 61184 || item.prompt == 61187) {
                    menu->removeAction(action); // the subwindow would show it again on its own
                } else if (item.prompt) {
                    action->setStatusTip(StringTable::Prompt(item.prompt));
                }
            }
        }
    }
}

} // namespace korvel
