#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/SharedBytes.h"
#include "resources/CmdTarget.h"

namespace korvel {

class CKorvel1View;

/// One gesture while it is edited: the button image, the animation and the sound as byte
/// blocks, and the tag line (8-bit text as stored). Reads and writes gesture packages, fills its
/// view when a package is opened, checks that a gesture is complete before saving, and asks
/// before a modified gesture is closed. A block's length is its size; empty means not chosen.
class CKorvel1Doc : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    explicit CKorvel1Doc(QObject* parent = nullptr);
    ~CKorvel1Doc() override;

    // The gesture's content; the editor view and the capture replace the blocks.
    bool m_bLoaded = false; ///< filled from a package file (enables Delete Gesture)
    std::vector<std::uint8_t> m_pButton;
    SharedBytes m_pAnimation; ///< shared with the view's animation control, not copied
    std::vector<std::uint8_t> m_pSound;
    std::string m_strTagLine;

    std::uint32_t ButtonLength() const { return static_cast<std::uint32_t>(m_pButton.size()); }
    std::uint32_t AnimationLength() const { return static_cast<std::uint32_t>(m_pAnimation.size()); }
    std::uint32_t SoundLength() const { return static_cast<std::uint32_t>(m_pSound.size()); }

    /// The one view of this document (set by the template that makes both).
    void SetView(CKorvel1View* view) { m_pView = view; }
    CKorvel1View* GetView() const { return m_pView; }

    const QString& GetPathName() const { return m_strPathName; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);

    /// A new gesture: no path, not modified, not loaded.
    bool OnNewDocument();
    /// Reads the package at @p path into this document and its view. A name that does not end
    /// in .zrb fails silently; any other failure shows the package error message.
    bool OnOpenDocument(const QString& path);
    /// Writes the gesture as a package to @p path, atomically; a failure is shown with the file's
    /// name and the reason, and leaves the document modified.
    bool OnSaveDocument(const QString& path);
    /// Saves to @p path and, when that worked, takes it as the path name and title.
    bool DoSave(const QString& path);
    /// The close prompt; answers whether the close may go on.
    bool SaveModified();
    /// The save check; shows the message of the first missing part.
    bool ValidateForSave();

    void OnFileSave();
    void OnFileSaveAs();
    // The part commands: each writes one block unchanged to a file of its own.
    void OnFileSaveButton();
    void OnFileSaveAnimation();
    void OnFileSaveSound();
    /// Asks, deletes the package file and closes the gesture without the close prompt.
    void OnFileDeleteGesture();
    /// Runs the Emoticon Creator; the gesture is not touched.
    void OnToolsEmoticonCreator();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Called with the path of every package this document opened or saved (the recent files).
    void SetRecentFileSink(std::function<void(const QString&)> sink) { m_recentFileSink = std::move(sink); }
    /// Called for Close: the frame closes itself after the close prompt.
    void SetCloseRequest(std::function<void()> close) { m_closeRequest = std::move(close); }

signals:
    void TitleChanged(const QString& title);
    void ModifiedChanged(bool modified);

private:
    QString AskForPackagePath(const QString& defaultName);
    void RunPendingCapture();
    void SavePart(const std::vector<std::uint8_t>& block, const QString& filter, const QString& suffix);
    bool m_bClosingWithoutPrompt = false;

    CKorvel1View* m_pView = nullptr;
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    std::function<void(const QString&)> m_recentFileSink;
    std::function<void()> m_closeRequest;
};

} // namespace korvel
