#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "gesture/Korvel1Doc.h"

class QMdiArea;

namespace korvel {

class CChildFrame;

/// The program's one document type: makes a gesture document, its child frame and its view
/// together, names new gestures Gest1, Gest2, ... and finds an open document by its path.
class CDocTemplate : public QObject {
    Q_OBJECT
public:
    explicit CDocTemplate(QMdiArea* area, QObject* parent = nullptr);

    /// A new gesture for an empty @p path; otherwise the package at @p path, or the window of the
    /// document that already has that path, brought forward. Nothing when the open failed (its
    /// message, if any, has been shown).
    CKorvel1Doc* OpenDocumentFile(const std::filesystem::path& path);
    /// The open gesture windows, in the order they were made.
    std::vector<CChildFrame*> Frames() const;
    /// The window of the document with this path, or nothing.
    CChildFrame* FindFrame(const std::filesystem::path& path) const;

    /// Receives the path of every package opened or saved (the recent-file list).
    void SetRecentFileSink(std::function<void(const std::filesystem::path&)> sink) {
        m_recentFileSink = std::move(sink);
    }
    /// Reads the package files of every open; without one, each document reads its own.
    void SetPackageReader(CKorvel1Doc::PackageReader reader) { m_packageReader = std::move(reader); }

private:
    // The open itself; @p added is set once the area holds the new window.
    CKorvel1Doc* OpenOrMake(const std::filesystem::path& path, QPointer<CChildFrame>& added);

    QMdiArea* m_pArea;
    int m_nUntitledCount = 0;
    std::function<void(const std::filesystem::path&)> m_recentFileSink;
    CKorvel1Doc::PackageReader m_packageReader;
};

} // namespace korvel
