#include "app/DocTemplate.h"

#include <filesystem>
#include <memory>
#include <new>

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>

#include "app/ChildFrame.h"
#include "editor/Korvel1View.h"
#include "emoticon/EmoticonDialog.h"
#include "gesture/GestureFileType.h"
#include "gesture/GesturePackage.h"
#include "gesture/Korvel1Doc.h"
#include "platform/FileName.h"
#include "platform/TraceFile.h"
#include "platform/TranslatedText.h"
#include "platform/UserPrompts.h"

namespace korvel {

namespace {

// Tools > Emoticon Creator of every gesture window: the Creator runs modally and is gone after.
void RunEmoticonCreator() {
    CEmoticonDialog creator(QApplication::activeWindow());
    UserPrompts::Current().RunDialog(creator);
}

// Two spellings of one file are the same document. Resolved by its bytes: Qt's own resolution
// loses a name that is not UTF-8.
std::filesystem::path Canonical(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? AbsoluteFileName(path) : canonical;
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

CChildFrame* CDocTemplate::FindFrame(const std::filesystem::path& path) const {
    const std::filesystem::path wanted = Canonical(path);
    for (CChildFrame* frame : Frames()) {
        const std::filesystem::path& own = frame->Document()->GetPathName();
        if (!own.empty() && Canonical(own) == wanted) {
            return frame;
        }
    }
    return nullptr;
}

CKorvel1Doc* CDocTemplate::OpenDocumentFile(const std::filesystem::path& path) {
    // Every open comes through here (the command line, File > Open, the recent files, a drop, a
    // file handed over by a later start): running out of memory on the way is a message, and the
    // gestures already open, with their unsaved work, stay.
    QPointer<CChildFrame> added;
    try {
        return OpenOrMake(path, added);
    } catch (const std::bad_alloc&) {
        if (added) {
            added->deleteLater(); // the half-made window goes, without its close prompt
        }
        if (path.empty()) {
            UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                                               tr("There is not enough memory for a new gesture."));
        } else {
            UserPrompts::Current().ShowMessage(
                UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                TranslatedText(kPackageErrorMessage),
                tr("%1: there is not enough memory to open it").arg(FileNameFromPath(path.filename())));
        }
        return nullptr;
    }
}

CKorvel1Doc* CDocTemplate::OpenOrMake(const std::filesystem::path& path, QPointer<CChildFrame>& added) {
    if (!path.empty()) {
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
    if (path.empty()) {
        document->OnNewDocument();
        document->SetTitle(tr("Gest%1").arg(++m_nUntitledCount));
    } else if (!view->OpenPackage(path, m_packageReader)) {
        return nullptr; // the frame goes, with its view and document
    }
    m_pArea->addSubWindow(owner.release());
    added = frame;
    frame->show();
    m_pArea->setActiveSubWindow(frame);
    view->OnInitialUpdate();
    // For the end-to-end tests: which process opened which window, as a shell cannot see
    // windows inside the main window.
    TraceFile::Append("KORVEL_WINDOW_TRACE",
                      QString::number(QCoreApplication::applicationPid()) + QLatin1Char('\t') +
                          (path.empty() ? document->GetTitle() : FileNameFromPath(path)));
    return document;
}

} // namespace korvel
