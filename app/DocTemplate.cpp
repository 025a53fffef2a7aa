#include "app/DocTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <memory>

#include "app/ChildFrame.h"
#include "editor/Korvel1View.h"
#include "emoticon/EmoticonDialog.h"
#include "gesture/Korvel1Doc.h"
#include "platform/TraceFile.h"
#include "platform/UserPrompts.h"

namespace korvel {

namespace {

// Tools > Emoticon Creator of every gesture window: the Creator runs modally and is gone after.
void RunEmoticonCreator() {
    CEmoticonDialog creator(QApplication::activeWindow());
    UserPrompts::Current().RunDialog(creator);
}

// Two spellings of one file are the same document.
QString Canonical(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

CDocTemplate::CDocTemplate(QMdiArea* area, QObject* parent) : QObject(parent), m_pArea(area) {}

std::vector<CChildFrame*> CDocTemplate::Frames() const {
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* window : m_pArea->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* frame = qobject_cast<CChildFrame*>(window)) {
            frames.push_back(frame);
        }
    }
    return frames;
}

CChildFrame* CDocTemplate::FindFrame(const QString& path) const {
    const QString wanted = Canonical(path);
    for (CChildFrame* frame : Frames()) {
        const QString own = frame->Document()->GetPathName();
        if (!own.isEmpty() && Canonical(own) == wanted) {
            return frame;
        }
    }
    return nullptr;
}

CKorvel1Doc* CDocTemplate::OpenDocumentFile(const QString& path) {
    if (!path.isEmpty()) {
        if (CChildFrame* open = FindFrame(path)) {
            if (open->isMinimized()) {
                open->showNormal();
            }
            m_pArea->setActiveSubWindow(open);
            return open->Document();
        }
    }
    // The frame owns the view and the document; until the area takes the frame, so do we.
    auto owner = std::make_unique<CChildFrame>();
    CChildFrame* frame = owner.get();
    auto* document = new CKorvel1Doc(frame);
    auto* view = new CKorvel1View(document, frame);
    document->SetRecentFileSink(m_recentFileSink);
    document->SetEmoticonCreator(&RunEmoticonCreator);
    frame->Attach(view, document);
    if (path.isEmpty()) {
        document->OnNewDocument();
        document->SetTitle(tr("Gest%1").arg(++m_nUntitledCount));
    } else if (!document->OnOpenDocument(path)) {
        return nullptr; // the frame goes, with its view and document
    }
    m_pArea->addSubWindow(owner.release());
    frame->show();
    m_pArea->setActiveSubWindow(frame);
    view->OnInitialUpdate();
    // For the end-to-end tests: which process opened which window, as a shell cannot see
    // windows inside the main window.
    TraceFile::Append("KORVEL_WINDOW_TRACE", QString::number(QCoreApplication::applicationPid()) +
                                                 QLatin1Char('\t') +
                                                 (path.isEmpty() ? document->GetTitle() : path));
    return document;
}

} // namespace korvel
