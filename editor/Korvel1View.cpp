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
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <span>
#include <vector>

#include "editor/PropertiesDialog.h"
#include "editor/PropertyTexts.h"
#include "gesture/GestureFileType.h"
#include "gesture/GesturePackage.h"
#include "gesture/Korvel1Doc.h"
#include "platform/PackageTextSettings.h"
#include "platform/SoundPlayer.h"
#include "platform/UserPrompts.h"
#include "platform/WaitCursor.h"
#include "resources/CommandIds.h"
#include "resources/DialogTemplates.h"
#include "resources/DialogUnits.h"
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

// The pickers' file dialog filters.
QString ButtonFilter() {
    return CKorvel1View::tr("Button File (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif||");
}
QString AnimationFilter() {
    return CKorvel1View::tr("Animation File (*.gif)|*.gif||");
}
QString SoundFilter() {
    return CKorvel1View::tr("WAV File (*.wav)|*.wav||");
}

QLineEdit* FocusedEdit() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

} // namespace

CKorvel1View::CKorvel1View(CKorvel1Doc* document, QWidget* parent)
    : QWidget(parent), m_btnPreview(this), m_ctlAnimation(this),
      m_assembler(m_btnPreview, m_ctlAnimation, ButtonCapture::Route::ThroughTemporaryFile),
      m_pDocument(document) {
    BuildForm();
    setAcceptDrops(true);
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(kCaptureDelayMs);
    connect(&m_captureTimer, &QTimer::timeout, this, &CKorvel1View::CaptureButton);
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(kStopDelayMs);
    connect(&m_stopTimer, &QTimer::timeout, this, &CKorvel1View::StopPlayback);
    connect(m_pButtonBrowse, &QPushButton::clicked, this, &CKorvel1View::OnButtonFileBrowse);
    connect(m_pAnimationBrowse, &QPushButton::clicked, this, &CKorvel1View::OnAnimationFileBrowse);
    connect(m_pSoundBrowse, &QPushButton::clicked, this, &CKorvel1View::OnSoundFileBrowse);
    connect(&m_btnPreview, &QPushButton::clicked, this, &CKorvel1View::OnPreview);
    connect(&m_ctlAnimation, &CAnimatedPicture::Clicked, this, &CKorvel1View::OnAnimationClicked);
    if (m_pDocument) {
        connect(m_pDocument, &CKorvel1Doc::Loaded, this, &CKorvel1View::OnDocumentLoaded);
        connect(m_pDocument, &CKorvel1Doc::FlushRequested, this, &CKorvel1View::RunPendingCapture);
        // The view is its document's animation check: an opened package's animation is loaded
        // into the control once, as the document reads it.
        m_pDocument->SetAnimationCheck([view = QPointer<CKorvel1View>(this)](const SharedBytes& animation) {
            return view && view->TakeOpenedAnimation(animation);
        });
    }
}

CKorvel1View::~CKorvel1View() {
    // The preview's sound does not outlive the form that played it.
    SoundPlayer::Instance().Stop();
}

QSize CKorvel1View::FormSize() {
    const DialogTemplate& form = DialogTemplates::GestureForm();
    return {DialogUnits::X(form.width), DialogUnits::Y(form.height)};
}

void CKorvel1View::BuildForm() {
    resize(FormSize());
    QGroupBox* group = nullptr;
    for (const ControlSpec& c : DialogTemplates::GestureForm().controls) {
        const QRect rect = DialogUnits::Rect(c.x, c.y, c.width, c.height);
        const QString text = tr(c.text);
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

void CKorvel1View::OnDocumentLoaded() {
    // What an opened package shows: its parts are inside it, not in files of their own.
    m_strButtonFile = tr("<Internal Button File>");
    m_strAnimationFile = tr("<Internal Animation File>");
    m_strSoundFile = tr("<Internal Sound File>");
    m_assembler.ShowOnPreviewButton(m_pDocument->Button());
    // The animation is in the control already: TakeOpenedAnimation loaded it.
    m_strTagLine = QString::fromStdString(PackageTextCodec().Decode(m_pDocument->TagLine()));
    UpdateData(false);
}

bool CKorvel1View::TakeOpenedAnimation(const SharedBytes& animation) {
    // Loading replaces what the control played; its sound stops with it.
    StopPlayback();
    return m_assembler.LoadAnimation(animation);
}

void CKorvel1View::OnInitialUpdate() {
    UpdateData(false);
    for (QLineEdit* edit : {m_pAnimationFile, m_pButtonFile, m_pSoundFile}) {
        edit->setEnabled(false);
    }
    m_btnPreview.setToolTip(tr("Preview your gesture."));
    m_pAnimationBrowse->setToolTip(tr("Click to select your animation file."));
    m_pButtonBrowse->setToolTip(tr("Click to select your button file."));
    m_pSoundBrowse->setToolTip(tr("Click to select your sound file."));

    if (m_ctlAnimation.LoadedAsGif()) {
        PlaceAnimation();
        m_ctlAnimation.Play();
        // The animation shows its first frames, then stands still until a preview plays it; a
        // timer instead of the original's blocking wait keeps the window responsive meanwhile.
        QTimer::singleShot(kInitialPlayMs, this, &CKorvel1View::StopPlayback);
    } else {
        emit FrameFitWanted(FormSize());
    }
    if (m_pDocument) {
        m_pDocument->SetModifiedFlag(false);
    }
}

void CKorvel1View::OnActivateView(bool activate, CKorvel1View* activated, CKorvel1View* deactivated) {
    (void)activate;
    (void)activated;
    if (deactivated) {
        deactivated->StopPlayback();
    }
}

void CKorvel1View::StopPlayback() {
    m_ctlAnimation.StopPlayback();
    SoundPlayer::Instance().Stop();
}

void CKorvel1View::OnChangeTagLine() {
    UpdateData(true);
    if (!m_pDocument) {
        return;
    }
    // The box admits only what the package encoding holds, so the text always encodes.
    m_pDocument->SetTagLine(PackageTextCodec().Encode(m_strTagLine.toStdString()).value_or(std::string()));
}

PickedFile CKorvel1View::Take(GesturePart part, const QString& path) {
    PickedFile picked = m_assembler.Take(part, path.toStdString());
    if (picked.problem) {
        ShowProblem(*picked.problem);
    }
    return picked;
}

void CKorvel1View::ShowProblem(const PickProblem& problem) {
    UserPrompts::Current().ShowMessage(UserPrompts::Icon::Error, GestureFileType::MessageTitle(),
                                       QString::fromStdString(problem.message),
                                       QString::fromStdString(problem.reason));
}

void CKorvel1View::OnButtonFileBrowse() {
    StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), ButtonFilter(), QStringLiteral("bmp"));
    if (!path.isEmpty()) {
        PickButtonFile(path);
    }
}

void CKorvel1View::OnAnimationFileBrowse() {
    StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), AnimationFilter(), QStringLiteral("gif"));
    if (!path.isEmpty()) {
        PickAnimationFile(path);
    }
}

void CKorvel1View::OnSoundFileBrowse() {
    StopPlayback();
    const QString path =
        UserPrompts::Current().GetOpenFileName(window(), SoundFilter(), QStringLiteral("wav"));
    if (!path.isEmpty()) {
        PickSoundFile(path);
    }
}

bool CKorvel1View::PickButtonFile(const QString& path) {
    const WaitCursor wait;
    if (!Take(GesturePart::Button, path)) {
        return false;
    }
    m_strButtonFile = QFileInfo(path).fileName();
    UpdateData(false);
    m_captureTimer.start(); // a second pick within 500 ms replaces the first: one capture
    return true;
}

bool CKorvel1View::PickAnimationFile(const QString& path) {
    const WaitCursor wait;
    PickedFile picked = m_assembler.Take(GesturePart::Animation, path.toStdString());
    if (!picked) {
        // A refused file was loaded and emptied the control: show the previous animation again.
        if (picked.problem->kind == PickProblem::Kind::Refused && m_pDocument &&
            !m_pDocument->Animation().empty()) {
            m_assembler.LoadAnimation(m_pDocument->SharedAnimation());
            m_ctlAnimation.Play();
            StopPlayback();
        }
        ShowProblem(*picked.problem);
        return false;
    }
    m_strAnimationFile = QFileInfo(path).fileName();
    UpdateData(false);
    if (m_pDocument) {
        m_pDocument->SetAnimation(std::move(picked.bytes));
    }
    PlaceAnimation();
    m_ctlAnimation.Play();
    m_stopTimer.start();
    return true;
}

bool CKorvel1View::PickSoundFile(const QString& path) {
    const WaitCursor wait;
    PickedFile picked = Take(GesturePart::Sound, path);
    if (!picked) {
        return false;
    }
    m_strSoundFile = QFileInfo(path).fileName();
    UpdateData(false);
    if (m_pDocument) {
        m_pDocument->SetSound(std::move(picked.bytes));
    }
    return true;
}

void CKorvel1View::PlaceAnimation() {
    const QSize size = m_ctlAnimation.GetDisplaySize();
    m_ctlAnimation.setGeometry(QRect(kAnimationPosition, size));
    m_ctlAnimation.update();
    emit FrameSizeWanted(QSize(kAnimationFrameWidth, size.height() + kAnimationFrameExtraHeight));
}

void CKorvel1View::OnPreview() {
    UpdateData(true);
    StopPlayback();
    m_ctlAnimation.Play();
    // No sound: nothing plays (what played has stopped above).
    if (m_pDocument && !m_pDocument->Sound().empty()) {
        SoundPlayer::Instance().Play(m_pDocument->Sound());
    }
}

void CKorvel1View::OnAnimationClicked() {
    StopPlayback();
}

void CKorvel1View::CaptureButton() {
    m_captureTimer.stop();
    if (!m_pDocument) {
        return;
    }
    std::vector<std::uint8_t> bmp = m_assembler.CaptureButtonImage();
    if (bmp.empty()) {
        return; // the previous button image stays
    }
    // A new button image is a change of the gesture: closing it now asks to save it.
    m_pDocument->SetButton(std::move(bmp));
    // The button shows exactly what is stored.
    m_assembler.ShowOnPreviewButton(m_pDocument->Button());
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
        static_cast<std::uint32_t>(m_pDocument->TagLine().size()));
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
            StopPlayback();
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

} // namespace korvel
