#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "gesture/GesturePackageFile.h"
#include "gesture/PackageOpen.h"
#include "platform/FileIdentity.h"
#include "platform/SharedBytes.h"
#include "resources/CmdTarget.h"

namespace korvel {

/// One gesture while it is edited: the button image, the animation and the sound as byte
/// blocks, and the tag line (8-bit text as stored). Reads and writes gesture packages, checks
/// that a gesture is complete before saving, and asks before a modified gesture is closed.
///
/// Its state is its own: views read it through the queries, change it through the setters, and
/// learn what changed from the signals (Loaded fills the view of an opened package). A block's
/// length is its size; empty means not chosen.
class CKorvel1Doc : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    /// Reads a package file for an open, as ReadGesturePackageFile does.
    using PackageReader = PackageOpen::Reader;

    explicit CKorvel1Doc(QObject* parent = nullptr);
    ~CKorvel1Doc() override;

    /// Filled from a package file (enables Delete Gesture); saving does not change it.
    bool IsLoaded() const { return m_bLoaded; }
    const std::vector<std::uint8_t>& Button() const { return m_pButton; }
    const std::vector<std::uint8_t>& Animation() const { return m_pAnimation; }
    /// The animation as the block the view's control decodes from: shared, not copied.
    const SharedBytes& SharedAnimation() const { return m_pAnimation; }
    const std::vector<std::uint8_t>& Sound() const { return m_pSound; }
    /// The tag line as stored: 8-bit text in the package text encoding.
    const std::string& TagLine() const { return m_strTagLine; }
    std::uint32_t ButtonLength() const { return m_nButtonLength; }
    std::uint32_t AnimationLength() const { return m_nAnimationLength; }
    std::uint32_t SoundLength() const { return m_nSoundLength; }

    // Each setter replaces one part; the gesture is then modified.
    void SetButton(std::vector<std::uint8_t> button);
    void SetAnimation(std::vector<std::uint8_t> animation);
    /// The same for a block shared with the animation control that shows it.
    void SetAnimation(SharedBytes animation);
    void SetSound(std::vector<std::uint8_t> sound);
    void SetTagLine(std::string tagLine);

    const std::filesystem::path& GetPathName() const { return m_pathName; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);

    /// A new gesture: no path, not modified, not loaded.
    bool OnNewDocument();
    /// Reads the package at @p path into this document, as PackageOpen::Read does (through the
    /// reader set with SetPackageReader); a failure leaves the document as it was. Emits Loaded on
    /// success. The program's windows open through CDocTemplate, which also loads the animation
    /// into the form before the document takes the package.
    bool OnOpenDocument(const std::filesystem::path& path);
    /// Takes a package read for @p path: its parts, tag line (when it has one), path and title;
    /// the gesture is unmodified. Emits Loaded.
    void TakePackage(const std::filesystem::path& path, OpenedPackage opened);
    /// Writes the gesture as a package to @p path, atomically; a failure is shown with the file's
    /// name and the reason, and leaves the document modified. When @p path is the file this
    /// document last read or wrote and another program has changed it since, the user is asked
    /// first; No keeps the file on disk and the document modified.
    bool OnSaveDocument(const std::filesystem::path& path);
    /// Saves to @p path and, when that worked, takes it as the path name and title.
    bool DoSave(const std::filesystem::path& path);
    /// The close prompt; answers whether the close may go on (after Yes: whether it was saved).
    bool SaveModified();
    /// The save check; shows the message of the first missing part.
    bool ValidateForSave();

    /// Save: the save check, then the gesture's own file, or the file the user names (the dialog
    /// proposes the title with .zrb). Answers whether the gesture was written.
    bool OnFileSave();
    /// Save As: the save check, then the file the user names (the dialog proposes the title).
    bool OnFileSaveAs();
    // The part commands: each writes one block unchanged to a file of its own.
    void OnFileSaveButton();
    void OnFileSaveAnimation();
    void OnFileSaveSound();
    /// Asks, deletes the package file and closes the gesture without the close prompt.
    void OnFileDeleteGesture();
    /// Runs the Emoticon Creator (through the runner set with SetEmoticonCreator); the gesture is
    /// not touched.
    void OnToolsEmoticonCreator();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// Called with the path of every package this document opened or saved (the recent files).
    void SetRecentFileSink(std::function<void(const std::filesystem::path&)> sink) {
        m_recentFileSink = std::move(sink);
    }
    /// Called for Close: the frame closes itself after the close prompt.
    void SetCloseRequest(std::function<void()> close) { m_closeRequest = std::move(close); }
    /// What reads the package files this document opens; without one, ReadGesturePackageFile.
    void SetPackageReader(PackageReader reader) { m_packageReader = std::move(reader); }
    /// Runs the Emoticon Creator for Tools > Emoticon Creator; without one the command does nothing.
    void SetEmoticonCreator(std::function<void()> run) { m_emoticonCreator = std::move(run); }

signals:
    void TitleChanged(const QString& title);
    void ModifiedChanged(bool modified);
    /// A package has been read into the document: its parts, tag line, path and title are set.
    void Loaded();
    /// A part or the tag line was replaced through a setter.
    void PartsChanged();
    /// Save, Save As and the close prompt are about to look at the parts: a view puts what it
    /// still holds back (a button capture that is pending) into the document now.
    void FlushRequested();

private:
    static void Store(std::vector<std::uint8_t>& block, std::uint32_t& length,
                      std::vector<std::uint8_t> bytes);
    static void Store(SharedBytes& block, std::uint32_t& length, SharedBytes bytes);
    void ReplacedPart();
    bool AskAndSave(const QString& defaultName);
    void SavePart(const std::vector<std::uint8_t>& block, const QString& filter, const QString& suffix);

    bool m_bLoaded = false;
    // Each block with its length; Store writes both, and nothing else writes either.
    std::vector<std::uint8_t> m_pButton;
    std::uint32_t m_nButtonLength = 0;
    SharedBytes m_pAnimation; ///< shared with the view's animation control, not copied
    std::uint32_t m_nAnimationLength = 0;
    std::vector<std::uint8_t> m_pSound;
    std::uint32_t m_nSoundLength = 0;
    std::string m_strTagLine;

    std::filesystem::path m_pathName; ///< absolute; empty for a gesture never opened or saved
    // The file this document last read or wrote, as it left it.
    struct DiskFile {
        std::filesystem::path path;
        std::optional<FileIdentity> identity;
    };
    DiskFile m_diskFile;
    QString m_strTitle;
    bool m_bModified = false;
    bool m_bClosingWithoutPrompt = false;
    std::function<void(const std::filesystem::path&)> m_recentFileSink;
    std::function<void()> m_closeRequest;
    PackageReader m_packageReader;
    std::function<void()> m_emoticonCreator;
};

} // namespace korvel
