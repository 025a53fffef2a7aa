#include "gesture/Korvel1Doc.h"

#include <filesystem>

#include <QApplication>

#include "gesture/GestureFileType.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/PackageOpen.h"
#include "gesture/SaveCheck.h"
#include "package/PackageLimitSettings.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileName.h"
#include "platform/TranslatedText.h"
#include "platform/UserPrompts.h"
#include "resources/CommandIds.h"

namespace korvel {

CKorvel1Doc::CKorvel1Doc(QObject* parent) : QObject(parent) {}

CKorvel1Doc::~CKorvel1Doc() = default;

void CKorvel1Doc::SetButton(std::vector<std::uint8_t> button) {
    Store(m_pButton, m_nButtonLength, std::move(button));
    ReplacedPart();
}

void CKorvel1Doc::SetAnimation(std::vector<std::uint8_t> animation) {
    SetAnimation(SharedBytes(std::move(animation)));
}

void CKorvel1Doc::SetAnimation(SharedBytes animation) {
    Store(m_pAnimation, m_nAnimationLength, std::move(animation));
    ReplacedPart();
}

void CKorvel1Doc::SetSound(std::vector<std::uint8_t> sound) {
    Store(m_pSound, m_nSoundLength, std::move(sound));
    ReplacedPart();
}

void CKorvel1Doc::SetTagLine(std::string tagLine) {
    m_strTagLine = std::move(tagLine);
    ReplacedPart();
}

void CKorvel1Doc::Store(std::vector<std::uint8_t>& block, std::uint32_t& length,
                        std::vector<std::uint8_t> bytes) {
    // Parts are under 4 GiB: the readers refuse larger files and packages.
    block = std::move(bytes);
    length = static_cast<std::uint32_t>(block.size());
}

void CKorvel1Doc::Store(SharedBytes& block, std::uint32_t& length, SharedBytes bytes) {
    block = std::move(bytes);
    length = static_cast<std::uint32_t>(block.size());
}

void CKorvel1Doc::ReplacedPart() {
    emit PartsChanged();
    SetModifiedFlag(true);
}

void CKorvel1Doc::SetTitle(const QString& title) {
    if (title != m_strTitle) {
        m_strTitle = title;
        emit TitleChanged(title);
    }
}

void CKorvel1Doc::SetModifiedFlag(bool modified) {
    if (modified != m_bModified) {
        m_bModified = modified;
        emit ModifiedChanged(modified);
    }
}

bool CKorvel1Doc::OnNewDocument() {
    m_pathName.clear();
    m_diskFile = {};
    SetModifiedFlag(false);
    m_bLoaded = false;
    return true;
}

bool CKorvel1Doc::OnOpenDocument(const std::filesystem::path& path) {
    // Nothing of the document changes until the package has been read and checked, so running
    // out of memory on the way leaves it, and every other open gesture, as it was.
    std::optional<OpenedPackage> opened = PackageOpen::Read(path, m_packageReader);
    if (!opened) {
        return false;
    }
    TakePackage(path, std::move(*opened));
    return true;
}

void CKorvel1Doc::TakePackage(const std::filesystem::path& path, OpenedPackage opened) {
    GesturePackage& package = opened.package;
    Store(m_pButton, m_nButtonLength, std::move(package.button));
    Store(m_pAnimation, m_nAnimationLength, std::move(opened.animation));
    Store(m_pSound, m_nSoundLength, std::move(package.sound));
    if (!package.tagLine.empty()) {
        m_strTagLine = std::move(package.tagLine);
    }
    m_bLoaded = true;
    m_pathName = AbsoluteFileName(path);
    m_diskFile = {m_pathName, opened.identity};
    SetTitle(FileNameFromPath(path.filename()));
    SetModifiedFlag(false);
    if (m_recentFileSink) {
        m_recentFileSink(m_pathName);
    }
    emit Loaded();
}

bool CKorvel1Doc::OnSaveDocument(const std::filesystem::path& path) {
    GesturePackage package{m_pButton, m_pAnimation, m_pSound, m_strTagLine};
    const std::filesystem::path absolute = AbsoluteFileName(path);
    // Only the file this document read or wrote is expected to be as it left it; another file the
    // user chose to replace in the save dialog.
    SaveIdentity identity;
    if (absolute == m_diskFile.path) {
        identity.expected = m_diskFile.identity;
    }
    // The reader's limits: a package holding more would not open again.
    const PackageLimits limits = PackageLimitsFromSettings();
    IoStatus written = WriteGesturePackageFile(path, package, NewPackageGuid(), identity, {}, limits);
    if (!written && written.failure().changedOnDisk()) {
        if (!UserPrompts::Current().AskYesNo(
                GestureFileType::MessageTitle(),
                tr("The file %1 has changed on disk since it was opened. Replace it with this gesture?")
                    .arg(FileNameFromPath(path.filename())))) {
            return false; // the disk's file stays, and the gesture stays modified
        }
        identity.expected.reset();
        written = WriteGesturePackageFile(path, package, NewPackageGuid(), identity, {}, limits);
    }
    if (!written) {
        UserPrompts::Current().ShowMessage(
            UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
            tr("The gesture could not be saved to %1.").arg(FileNameFromPath(path)),
            QString::fromStdString(written.failure().reason()));
        return false;
    }
    m_diskFile = {absolute, identity.saved};
    SetModifiedFlag(false);
    return true;
}

bool CKorvel1Doc::DoSave(const std::filesystem::path& path) {
    if (!OnSaveDocument(path)) {
        return false;
    }
    m_pathName = AbsoluteFileName(path);
    SetTitle(FileNameFromPath(path.filename()));
    if (m_recentFileSink) {
        m_recentFileSink(m_pathName);
    }
    return true;
}

bool CKorvel1Doc::ValidateForSave() {
    const GestureParts parts{ButtonLength(), AnimationLength(), SoundLength(), m_strTagLine.empty()};
    if (const auto message = SaveCheckMessage(parts)) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                                           TranslatedText(*message));
        return false;
    }
    return true;
}

// The save flow, in one place: Save writes to the gesture's own file or asks for one, Save As
// always asks, and the close prompt's Yes is a Save. Each first takes in what the view still
// holds and runs the save check.

bool CKorvel1Doc::OnFileSave() {
    emit FlushRequested();
    if (!ValidateForSave()) {
        return false;
    }
    if (m_pathName.empty()) {
        return AskAndSave(GestureFileType::FileNameFor(m_strTitle));
    }
    return DoSave(m_pathName);
}

bool CKorvel1Doc::OnFileSaveAs() {
    emit FlushRequested();
    if (!ValidateForSave()) {
        return false;
    }
    return AskAndSave(m_strTitle);
}

bool CKorvel1Doc::AskAndSave(const QString& defaultName) {
    const std::filesystem::path path = UserPrompts::Current().GetSaveFileName(
        QApplication::activeWindow(), defaultName, GestureFileType::Filter(), GestureFileType::Suffix());
    return !path.empty() && DoSave(path);
}

bool CKorvel1Doc::SaveModified() {
    if (m_bClosingWithoutPrompt) {
        return true;
    }
    // A button picture picked just now is a change too: take it in before asking.
    emit FlushRequested();
    if (!IsModified()) {
        return true;
    }
    switch (UserPrompts::Current().AskYesNoCancel(GestureFileType::MessageTitle(),
                                                  tr("Save changes to %1?").arg(m_strTitle))) {
    case UserPrompts::Answer::Cancel:
        return false;
    case UserPrompts::Answer::No:
        return true;
    case UserPrompts::Answer::Yes:
        break;
    }
    // A save that fails or is cancelled keeps the gesture open: closing it would lose the work.
    return OnFileSave();
}

void CKorvel1Doc::SavePart(const std::vector<std::uint8_t>& block, const QString& filter,
                           const QString& suffix) {
    const std::filesystem::path path =
        UserPrompts::Current().GetSaveFileName(QApplication::activeWindow(), QString(), filter, suffix);
    if (path.empty()) {
        return;
    }
    // Written atomically like packages: a failure leaves an existing file as it was, and says why.
    if (const IoStatus written = WriteFileAtomically(path, block); !written) {
        UserPrompts::Current().ShowMessage(
            UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
            tr("The file %1 could not be written.").arg(FileNameFromPath(path)),
            QString::fromStdString(written.failure().reason()));
    }
}

void CKorvel1Doc::OnFileSaveButton() {
    SavePart(m_pButton, tr("Button File (*.bmp)|*.bmp||"), QStringLiteral("bmp"));
}

void CKorvel1Doc::OnFileSaveAnimation() {
    SavePart(m_pAnimation, tr("Animation File (*.gif)|*.gif||"), QStringLiteral("gif"));
}

void CKorvel1Doc::OnFileSaveSound() {
    SavePart(m_pSound, tr("Sound File (*.wav)|*.wav||"), QStringLiteral("wav"));
}

void CKorvel1Doc::OnFileDeleteGesture() {
    if (!UserPrompts::Current().AskYesNo(GestureFileType::MessageTitle(), tr("Delete current gesture?"))) {
        return;
    }
    std::error_code error;
    if (!std::filesystem::remove(m_pathName, error) || error) {
        // The window closes all the same; the user learns that the file is still there.
        UserPrompts::Current().ShowMessage(
            UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
            tr("The file %1 could not be deleted.").arg(FileNameFromPath(m_pathName)),
            QString::fromStdString(error ? error.message() : std::string("No such file or directory")));
    }
    m_bClosingWithoutPrompt = true;
    if (m_closeRequest) {
        m_closeRequest();
    }
}

void CKorvel1Doc::OnToolsEmoticonCreator() {
    if (m_emoticonCreator) {
        m_emoticonCreator();
    }
}

bool CKorvel1Doc::OnCommand(int id) {
    switch (id) {
    case ID_FILE_SAVEBUTTON:
        OnFileSaveButton();
        return true;
    case ID_FILE_SAVEANIMATION:
        OnFileSaveAnimation();
        return true;
    case ID_FILE_SAVESOUND:
        OnFileSaveSound();
        return true;
    case ID_FILE_DELETEGESTURE:
        OnFileDeleteGesture();
        return true;
    case ID_TOOLS_EMOTICONCREATOR:
        OnToolsEmoticonCreator();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        return true;
    case ID_FILE_CLOSE:
        if (m_closeRequest) {
            m_closeRequest();
        }
        return true;
    default:
        return false;
    }
}

bool CKorvel1Doc::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.id) {
    case ID_FILE_SAVEBUTTON:
        ui.enabled = ButtonLength() > 0;
        return true;
    case ID_FILE_SAVEANIMATION:
        ui.enabled = AnimationLength() > 0;
        return true;
    case ID_FILE_SAVESOUND:
        ui.enabled = SoundLength() > 0;
        return true;
    case ID_FILE_DELETEGESTURE:
        ui.enabled = m_bLoaded;
        return true;
    case ID_TOOLS_EMOTICONCREATOR:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_CLOSE:
        ui.enabled = true;
        return true;
    default:
        return false;
    }
}

} // namespace korvel
