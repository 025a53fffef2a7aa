#include "editor/Korvel1View.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "app/ChildFrame.h"
#include "editor/PropertiesDialog.h"
#include "editor/PropertyTexts.h"
#include "gesture/GesturePackage.h"
#include "gesture/Korvel1Doc.h"
#include "platform/PackageTextSettings.h"
#include "platform/RegularFileReader.h"
#include "platform/SoundPlayer.h"
#include "platform/UserPrompts.h"
#include "platform/WaitCursor.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
#include "widgets/ButtonCapture.h"
#include "widgets/PackageTextValidator.h"

namespace korvel {

namespace {

// Where an opened animation sits on the form, and how much larger than it the frame is.
constexpr QPoint kAnimationPosition(30, 120);
constexpr int kAnimationFrameWidth = 391;
constexpr int kAnimationFrameExtraHeight = 160;
// How long an opened package's animation plays before it stands still.
constexpr int kInitialPlayMs = 100;
// Timer 1 (capture after a button picture was picked) and timer 2 (a picked animation stops).
constexpr int kCaptureDelayMs = 500;
constexpr int kStopDelayMs = 50;

const QString kTitle = QStringLiteral("Korvel");
const QString kButtonFilter = QStringLiteral("Button File (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||");
const QString kAnimationFilter = QStringLiteral("Animation File (*.gif)|*.gif||");
const QString kSoundFilter = QStringLiteral("WAV File (*.wav)|*.wav||");

QLineEdit* FocusedEdit() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

} // namespace

CKorvel1View::CKorvel1View(CKorvel1Doc* document, QWidget* parent)
    : QWidget(parent), m_btnPreview(this), m_ctlAnimation(this), m_pDocument(document) {
    BuildForm();
    setAcceptDrops(true);
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(kCaptureDelayMs);
    connect(&m_captureTimer, &QTimer::timeout, this, &CKorvel1View::CaptureButton);
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(kStopDelayMs);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] { m_ctlAnimation.StopPlayback(); });
    connect(m_pButtonBrowse, &QPushButton::clicked, this, &CKorvel1View::OnButtonFileBrowse);
    connect(m_pAnimationBrowse, &QPushButton::clicked, this, &CKorvel1View::OnAnimationFileBrowse);
    connect(m_pSoundBrowse, &QPushButton::clicked, this, &CKorvel1View::OnSoundFileBrowse);
    connect(&m_btnPreview, &QPushButton::clicked, this, &CKorvel1View::OnPreview);
    connect(&m_ctlAnimation, &CAnimatedPicture::Clicked, this, &CKorvel1View::OnAnimationClicked);
}

CKorvel1View::~CKorvel1View() = default;

QSize CKorvel1View::FormSize() {
    const DialogTemplate& form = DialogTemplates::GestureForm();
    return {DialogUnits::X(form.width), DialogUnits::Y(form.height)};
}

void CKorvel1View::BuildForm() {
    resize(FormSize());
    QGroupBox* group = nullptr;
    for (const ControlSpec& c : DialogTemplates::GestureForm().controls) {
        const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        const QString text = QString::fromUtf8(c.text);
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setFlat(true);
            widget = button;
            break;
        }
        case ControlKind::OwnerDrawButton:
            m_btnPreview.setFocusPolicy(Qt::NoFocus); // no tab stop
            widget = &m_btnPreview;
            break;
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            widget = edit;
            break;
        }
        case ControlKind::Label:
            DialogUnits::PlaceLabel(new QLabel(text, this), rect);
            continue;
        case ControlKind::Frame:
            widget = &m_ctlAnimation;
            break;
        case ControlKind::GroupBox:
            group = new QGroupBox(text, this);
            widget = group;
            break;
        case ControlKind::DefaultPushButton:
        case ControlKind::Icon:
            continue;
        }
        widget->setGeometry(rect);
        switch (c.id) {
        case IDC_BUTTON_BROWSE:
            m_pButtonBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_ANIMATION_BROWSE:
            m_pAnimationBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_SOUND_BROWSE:
            m_pSoundBrowse = static_cast<QPushButton*>(widget);
            break;
        case IDC_BUTTON_FILE:
            m_pButtonFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_ANIMATION_FILE:
            m_pAnimationFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_SOUND_FILE:
            m_pSoundFile = static_cast<QLineEdit*>(widget);
            break;
        case IDC_TAGLINE:
            m_pTagLine = static_cast<QLineEdit*>(widget);
            break;
        default:
            break;
        }
    }
    // The group box frames the preview button; the button stays on top so that it gets the clicks.
    if (group) {
        group->lower();
    }
    m_pTagLine->setMaxLength(65535);
    m_pTagLine->setValidator(new PackageTextValidator(PackageTextCodec(), kMaxTagLineBytes, m_pTagLine));
    connect(m_pTagLine, &QLineEdit::textChanged, this, &CKorvel1View::OnChangeTagLine);
    // The form's focus starts on its first control; tab order as the template lists the controls.
    setFocusProxy(m_pButtonBrowse);
    setTabOrder(m_pButtonBrowse, m_pAnimationBrowse);
    setTabOrder(m_pAnimationBrowse, m_pSoundBrowse);
    setTabOrder(m_pSoundBrowse, m_pTagLine);
}

QLineEdit* CKorvel1View::FileNameEdit(int id) const {
    switch (id) {
    case IDC_BUTTON_FILE:
        return m_pButtonFile;
    case IDC_ANIMATION_FILE:
        return m_pAnimationFile;
    case IDC_SOUND_FILE:
        return m_pSoundFile;
    default:
        return nullptr;
    }
}

void CKorvel1View::UpdateData(bool saveAndValidate) {
    const struct {
        QLineEdit* edit;
        QString* member;
    } fields[] = {{m_pSoundFile, &m_strSoundFile},
                  {m_pButtonFile, &m_strButtonFile},
                  {m_pAnimationFile, &m_strAnimationFile},
                  {m_pTagLine, &m_strTagLine}};
    for (const auto& field : fields) {
        if (saveAndValidate) {
            *field.member = field.edit->text();
        } else {
            const QSignalBlocker blocker(field.edit);
            field.edit->setText(*field.member);
        }
    }
}

void CKorvel1View::OnInitialUpdate() {
    UpdateData(false);
    for (QLineEdit* edit : {m_pAnimationFile, m_pButtonFile, m_pSoundFile}) {
        edit->setEnabled(false);
    }
    m_btnPreview.setToolTip(QStringLiteral("Preview your gesture."));
    m_pAnimationBrowse->setToolTip(QStringLiteral("Click to select your animation file."));
    m_pButtonBrowse->setToolTip(QStringLiteral("Click to select your button file."));
    m_pSoundBrowse->setToolTip(QStringLiteral("Click to select your sound file."));

    if (m_ctlAnimation.LoadedAsGif()) {
        PlaceAnimation();
        m_ctlAnimation.Play();
        // The animation shows its first frames, then stands still until a preview plays it; a
        // timer instead of the original's blocking wait keeps the window responsive meanwhile.
        QTimer::singleShot(kInitialPlayMs, &m_ctlAnimation, [this] { m_ctlAnimation.StopPlayback(); });
    } else {
        ResizeParentToFit();
    }
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag(false);
    }
}

void CKorvel1View::OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated) {
    (void)activate;
    (void)activated;
    if (deactivated) {
        deactivated->m_ctlAnimation.StopPlayback();
    }
}

void CKorvel1View::OnChangeTagLine() {
    UpdateData(true);
    if (!m_pDocument) {
        return;
    }
    // The box admits only what the package encoding holds, so the text always encodes.
    m_pDocument->m_strTagLine = PackageTextCodec().Encode(m_strTagLine.toStdString()).value_or(std::string());
    m_pDocument->SetModifiedFlag(true);
}

bool CKorvel1View::ReadPickedFile(const QString& path, std::vector<std::uint8_t>& bytes) {
    FileReadResult read = ReadRegularFile(path.toStdString(), kMaxPartFileSize);
    if (!read.status) {
        UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, kTitle,
                                           QStringLiteral("The file %1 could not be read.").arg(path),
                                           QString::fromStdString(read.status.reason()));
        return false;
    }
    bytes = std::move(read.bytes);
    return true;
}

void CKorvel1View::OnButtonFileBrowse() {
    m_ctlAnimation.StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), kButtonFilter, QStringLiteral("bmp"));
    if (!path.isEmpty()) {
        PickButtonFile(path);
    }
}

void CKorvel1View::OnAnimationFileBrowse() {
    m_ctlAnimation.StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), kAnimationFilter, QStringLiteral("gif"));
    if (!path.isEmpty()) {
        PickAnimationFile(path);
    }
}

void CKorvel1View::OnSoundFileBrowse() {
    m_ctlAnimation.StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), kSoundFilter, QStringLiteral("wav"));
    if (!path.isEmpty()) {
        PickSoundFile(path);
    }
}

bool CKorvel1View::PickButtonFile(const QString& path) {
    const WaitCursor wait;
    std::vector<std::uint8_t> bytes;
    if (!ReadPickedFile(path, bytes)) {
        return false;
    }
    m_strButtonFile = QFileInfo(path).fileName();
    UpdateData(false);
    m_btnPreview.SetPicture(MakeMemoryStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    m_btnPreview.update();
    m_captureTimer.start(); // a second pick within 500 ms replaces the first: one capture
    return true;
}

bool CKorvel1View::PickAnimationFile(const QString& path) {
    const WaitCursor wait;
    std::vector<std::uint8_t> bytes;
    if (!ReadPickedFile(path, bytes)) {
        return false;
    }
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const SharedBytes picked(std::move(bytes));
    if (!m_ctlAnimation.LoadFromMemory(picked.Shared(), size)) {
        // A package whose animation cannot be shown would not open again: refuse it, and show
        // the previous animation again.
        if (m_pDocument && !m_pDocument->m_pAnimation.empty()) {
            const auto& previous = m_pDocument->m_pAnimation;
            m_ctlAnimation.LoadFromMemory(previous.Shared(), m_pDocument->AnimationLength());
            m_ctlAnimation.Play();
            m_ctlAnimation.StopPlayback();
        }
        UserPrompts::Current().ShowMessage(
            UserPrompts::Icon::Error, kTitle,
            QStringLiteral("The file %1 is not an animation or picture that can be "
                           "shown.")
                .arg(path));
        return false;
    }
    m_strAnimationFile = QFileInfo(path).fileName();
    UpdateData(false);
    if (m_pDocument) {
        m_pDocument->m_pAnimation = picked;
    }
    PlaceAnimation();
    m_ctlAnimation.Play();
    m_stopTimer.start();
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag(true);
    }
    return true;
}

bool CKorvel1View::PickSoundFile(const QString& path) {
    const WaitCursor wait;
    std::vector<std::uint8_t> bytes;
    if (!ReadPickedFile(path, bytes)) {
        return false;
    }
    m_strSoundFile = QFileInfo(path).fileName();
    UpdateData(false);
    if (m_pDocument) {
        m_pDocument->m_pSound = std::move(bytes);
        m_pDocument->SetModifiedFlag(true);
    }
    return true;
}

void CKorvel1View::PlaceAnimation() {
    const QSize size = m_ctlAnimation.GetDisplaySize();
    m_ctlAnimation.setGeometry(QRect(kAnimationPosition, size));
    m_ctlAnimation.update();
    ResizeParent(QSize(kAnimationFrameWidth, size.height() + kAnimationFrameExtraHeight));
}

void CKorvel1View::OnPreview() {
    UpdateData(true);
    m_ctlAnimation.StopPlayback();
    m_ctlAnimation.Play();
    // No sound: nothing plays, and an absent sound stops whatever was playing.
    if (m_pDocument && !m_pDocument->m_pSound.empty()) {
        SoundPlayer::Instance().Play(m_pDocument->m_pSound);
    } else {
        SoundPlayer::Instance().Stop();
    }
}

void CKorvel1View::OnAnimationClicked() {
    m_ctlAnimation.StopPlayback();
}

void CKorvel1View::CaptureButton() {
    m_captureTimer.stop();
    if (!m_pDocument) {
        return;
    }
    std::vector<std::uint8_t> bmp = ButtonCapture::CaptureThroughTemporaryFile(&m_btnPreview);
    if (bmp.empty()) {
        return; // the previous button image stays
    }
    m_pDocument->m_pButton = std::move(bmp);
    m_btnPreview.SetPicture(MakeMemoryStream(m_pDocument->m_pButton.data(), m_pDocument->ButtonLength()));
    m_btnPreview.update();
    // A new button image is a change of the gesture: closing it now asks to save it.
    m_pDocument->SetModifiedFlag(true);
}

void CKorvel1View::RunPendingCapture() {
    if (m_captureTimer.isActive()) {
        CaptureButton();
    }
}

void CKorvel1View::OnViewProperties() {
    if (!m_pDocument) {
        return;
    }
    const PropertyTexts texts = PropertyTexts::Format(
        m_pDocument->ButtonLength(), m_pDocument->AnimationLength(), m_pDocument->SoundLength(),
        static_cast<std::uint32_t>(m_pDocument->m_strTagLine.size()));
    CPropertiesDialog dialog(texts, window());
    UserPrompts::Current().RunDialog(dialog);
}

bool CKorvel1View::OnCommand(int id) {
    QLineEdit* edit = FocusedEdit();
    switch (id) {
    case ID_EDIT_COPY:
        edit->copy();
        return true;
    case ID_EDIT_CUT:
        edit->cut();
        return true;
    case ID_EDIT_PASTE:
        edit->paste();
        return true;
    case ID_EDIT_UNDO:
        edit->undo();
        return true;
    case ID_VIEW_PROPERTIES:
        OnViewProperties();
        return true;
    default:
        return false;
    }
}

// The edit commands act on whatever edit box has the focus: disabled without one.
bool CKorvel1View::OnUpdateCommand(CCmdUI& ui) {
    QLineEdit* edit = FocusedEdit();
    switch (ui.id) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
        ui.enabled = edit && edit->hasSelectedText();
        return true;
    case ID_EDIT_PASTE: {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        ui.enabled = edit && clipboard && clipboard->hasText();
        return true;
    }
    case ID_EDIT_UNDO:
        ui.enabled = edit && edit->isUndoAvailable();
        return true;
    case ID_VIEW_PROPERTIES:
        return true;
    default:
        return false;
    }
}

CKorvel1View::DroppedKind CKorvel1View::KindOfDropped(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("gif")) {
        return DroppedKind::Animation;
    }
    if (suffix == QStringLiteral("wav")) {
        return DroppedKind::Sound;
    }
    if (suffix == QStringLiteral("bmp") || suffix == QStringLiteral("jpg") ||
        suffix == QStringLiteral("jpeg") || suffix == QStringLiteral("png")) {
        return DroppedKind::Button;
    }
    return DroppedKind::None;
}

// Media files dropped on the form are picked as if chosen in their picker's dialog; anything
// else (a package) is left to the main window, which opens it.
void CKorvel1View::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || KindOfDropped(url.toLocalFile()) == DroppedKind::None) {
            event->ignore();
            return;
        }
    }
    event->acceptProposedAction();
}

void CKorvel1View::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    QTimer::singleShot(0, this, [this, paths] {
        for (const QString& path : paths) {
            m_ctlAnimation.StopPlayback();
            switch (KindOfDropped(path)) {
            case DroppedKind::Button:
                PickButtonFile(path);
                break;
            case DroppedKind::Animation:
                PickAnimationFile(path);
                break;
            case DroppedKind::Sound:
                PickSoundFile(path);
                break;
            case DroppedKind::None:
                break;
            }
        }
    });
}

void CKorvel1View::ResizeParentToFit() {
    if (auto* frame = qobject_cast<CChildFrame*>(parentWidget())) {
        frame->FitToView(FormSize());
    }
}

void CKorvel1View::ResizeParent(QSize outer) {
    if (auto* frame = qobject_cast<CChildFrame*>(parentWidget())) {
        frame->SetOuterSize(outer);
    }
}

} // namespace korvel
