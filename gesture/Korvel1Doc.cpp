#include "gesture/Korvel1Doc.h"

#include <QApplication>
#include <QFileInfo>

#include <filesystem>

#include "editor/Korvel1View.h"
#include "emoticon/EmoticonDialog.h"
#include "gesture/GesturePackageFile.h"
#include "gesture/PackageGuid.h"
#include "gesture/SaveCheck.h"
#include "picture/MemoryStream.h"
#include "platform/AtomicFileWriter.h"
#include "platform/PackageTextSettings.h"
#include "platform/UserPrompts.h"
#include "resources/CommandIds.h"

namespace korvel {

namespace {

const QString kTitle = QStringLiteral("Korvel");
const QString kPackageFilter = QStringLiteral("Zandro Gesture (*.zrb)|*.zrb||");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

CKorvel1Doc::CKorvel1Doc(QObject* parent) : QObject(parent) {}

CKorvel1Doc::~CKorvel1Doc() = default;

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
    m_strPathName.clear();
    SetModifiedFlag(false);
    m_bLoaded = false;
    return true;
}

bool CKorvel1Doc::OnOpenDocument(const QString& path) {
    if (!HasGestureExtension(path.toStdString())) {
        return false;
    }
    CKorvel1View* view = m_pView;
    PackageFileReadResult read = ReadGesturePackageFile(path.toStdString());
    const auto fail = [&](const QString& reason) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, kTitle,
                                           QString::fromUtf8(kPackageErrorMessage),
                                           QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason));
        return false;
    };
    if (!read.ok()) {
        return fail(QString::fromStdString(read.Reason()));
    }
    GesturePackage& package = *read.parse.package;
    m_pButton = std::move(package.button);
    m_pAnimation = std::move(package.animation);
    m_pSound = std::move(package.sound);
    if (view) {
        view->m_strButtonFile = QStringLiteral("<Internal Button File>");
        view->m_strAnimationFile = QStringLiteral("<Internal Animation File>");
        view->m_strSoundFile = QStringLiteral("<Internal Sound File>");
        view->m_btnPreview.SetPicture(MakeMemoryStream(m_pButton.data(), ButtonLength()));
        if (!view->m_ctlAnimation.LoadFromMemory(m_pAnimation.Shared(), AnimationLength())) {
            return fail(QStringLiteral("its animation is not a picture or GIF that can be shown"));
        }
    }
    if (!package.tagLine.empty()) {
        m_strTagLine = std::move(package.tagLine);
        if (view) {
            view->m_strTagLine = FromUtf8(PackageTextCodec().Decode(m_strTagLine));
        }
    }
    m_bLoaded = true;
    m_strPathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    SetModifiedFlag(false);
    if (m_recentFileSink) {
        m_recentFileSink(m_strPathName);
    }
    return true;
}

bool CKorvel1Doc::OnSaveDocument(const QString& path) {
    GesturePackage package{m_pButton, m_pAnimation, m_pSound, m_strTagLine};
    const IoStatus written = WriteGesturePackageFile(path.toStdString(), package, NewPackageGuid());
    if (!written) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, kTitle,
                                           QStringLiteral("The gesture could not be saved to %1.").arg(path),
                                           QString::fromStdString(written.reason()));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CKorvel1Doc::DoSave(const QString& path) {
    if (!OnSaveDocument(path)) {
        return false;
    }
    m_strPathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    if (m_recentFileSink) {
        m_recentFileSink(m_strPathName);
    }
    return true;
}

bool CKorvel1Doc::ValidateForSave() {
    const GestureParts parts{ButtonLength(), AnimationLength(), SoundLength(), m_strTagLine.empty()};
    if (const auto message = SaveCheckMessage(parts)) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, kTitle,
                                           QString::fromUtf8(message->data(), qsizetype(message->size())));
        return false;
    }
    return true;
}

QString CKorvel1Doc::AskForPackagePath(const QString& defaultName) {
    return UserPrompts::Current().GetSaveFileName(QApplication::activeWindow(), defaultName, kPackageFilter,
                                                  QStringLiteral("zrb"));
}

void CKorvel1Doc::RunPendingCapture() {
    if (m_pView) {
        m_pView->RunPendingCapture();
    }
}

void CKorvel1Doc::OnFileSave() {
    RunPendingCapture();
    if (!ValidateForSave()) {
        return;
    }
    if (!m_strPathName.isEmpty()) {
        DoSave(m_strPathName);
        return;
    }
    const QString path = AskForPackagePath(m_strTitle + QStringLiteral(".zrb"));
    if (!path.isEmpty()) {
        DoSave(path);
    }
}

void CKorvel1Doc::OnFileSaveAs() {
    RunPendingCapture();
    if (!ValidateForSave()) {
        return;
    }
    const QString path = AskForPackagePath(m_strTitle);
    if (!path.isEmpty()) {
        DoSave(path);
    }
}

bool CKorvel1Doc::SaveModified() {
    if (m_bClosingWithoutPrompt) {
        return true;
    }
    // A button picture picked just now is a change too: capture it before asking.
    RunPendingCapture();
    if (!IsModified()) {
        return true;
    }
    switch (UserPrompts::Current().AskYesNoCancel(kTitle,
                                                  QStringLiteral("Save changes to %1?").arg(m_strTitle))) {
    case UserPrompts::Answer::Cancel:
        return false;
    case UserPrompts::Answer::No:
        return true;
    case UserPrompts::Answer::Yes:
        break;
    }
    if (!ValidateForSave()) {
        return false;
    }
    // A save that fails keeps the gesture open: closing it would lose the work.
    if (!m_strPathName.isEmpty()) {
        return DoSave(m_strPathName);
    }
    const QString path = AskForPackagePath(m_strTitle + QStringLiteral(".zrb"));
    return !path.isEmpty() && DoSave(path);
}

void CKorvel1Doc::SavePart(const std::vector<std::uint8_t>& block, const QString& filter,
                           const QString& suffix) {
    const QString path =
        UserPrompts::Current().GetSaveFileName(QApplication::activeWindow(), QString(), filter, suffix);
    if (path.isEmpty()) {
        return;
    }
    // Written atomically like packages: a failure leaves an existing file as it was, and says why.
    if (const IoStatus written = WriteFileAtomically(path.toStdString(), block); !written) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, kTitle,
                                           QStringLiteral("The file %1 could not be written.").arg(path),
                                           QString::fromStdString(written.reason()));
    }
}

void CKorvel1Doc::OnFileSaveButton() {
    SavePart(m_pButton, QStringLiteral("Button File (*.bmp)|*.bmp||"), QStringLiteral("bmp"));
}

void CKorvel1Doc::OnFileSaveAnimation() {
    SavePart(m_pAnimation, QStringLiteral("Animation File (*.gif)|*.gif||"), QStringLiteral("gif"));
}

void CKorvel1Doc::OnFileSaveSound() {
    SavePart(m_pSound, QStringLiteral("Sound File (*.wav)|*.wav||"), QStringLiteral("wav"));
}

void CKorvel1Doc::OnFileDeleteGesture() {
    if (!UserPrompts::Current().AskYesNo(kTitle, QStringLiteral("Delete current gesture?"))) {
        return;
    }
    std::error_code error;
    if (!std::filesystem::remove(m_strPathName.toStdString(), error) || error) {
        // The window closes all the same; the user learns that the file is still there.
        UserPrompts::Current().ShowMessage(
            UserPrompts::Icon::Error, kTitle,
            QStringLiteral("The file %1 could not be deleted.").arg(m_strPathName),
            QString::fromStdString(error ? error.message() : std::string("No such file or directory")));
    }
    m_bClosingWithoutPrompt = true;
    if (m_closeRequest) {
        m_closeRequest();
    }
}

void CKorvel1Doc::OnToolsEmoticonCreator() {
    CEmoticonDialog creator(QApplication::activeWindow());
    UserPrompts::Current().RunDialog(creator);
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
